// The mnemonics of the setup screens against the simulated controller: each one is the host-mode
// name of the command the screen names, so a value sent from the program's tables is the setting
// the controller's command line shows under the command's full name, and MYCALL set from the
// Packet Setup Screen is the call the mailbox then writes under.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "ui/window.h"

namespace {

// The controller's commands by their host-mode mnemonics (case-sensitive), as its command line
// names them.
struct Command {
  const char* mnemonic;
  const char* name;
};
constexpr Command Commands[] = {
    // packet
    {"3R", "3RDPARTY"},
    {"8B", "8BITCONV"},
    {"AN", "ACKPRIOR"},
    {"AQ", "AUDELAY"},
    {"AP", "ALFPACK"},
    {"AV", "AX25L2V2"},
    {"AX", "AXDELAY"},
    {"AH", "AXHANG"},
    {"BB", "BBSMSGS"},
    {"CX", "CASEDISP"},
    {"CK", "CHECK"},
    {"CB", "CHCALL"},
    {"CQ", "CMDTIME"},
    {"CM", "CMSG"},
    {"CU", "CBELL"},
    {"CG", "CONSTAMP"},
    {"CI", "CPACTIME"},
    {"DS", "DAYSTAMP"},
    {"DW", "DWAIT"},
    {"FR", "FRACK"},
    {"FU", "FULLDUP"},
    {"HB", "HBAUD"},
    {"HD", "HEADERLN"},
    {"HI", "HID"},
    {"IL", "ILFPACK"},
    {"MV", "MAILDROP"},
    {"MX", "MAXFRAME"},
    {"ME", "MBELL"},
    {"MC", "MCON"},
    {"MD", "MDIGI"},
    {"Mm", "MDMON"},
    {"Mi", "MID"},
    {"MN", "MONITOR"},
    {"MQ", "MPROTO"},
    {"MR", "MRPT"},
    {"MS", "MSTAMP"},
    {"MA", "MYALIAS"},
    {"ML", "MYCALL"},
    {"PL", "PACLEN"},
    {"PX", "PASSALL"},
    {"PE", "PERSIST"},
    {"PP", "PPERSIST"},
    {"RL", "RELINK"},
    {"RP", "RESPTIME"},
    {"RY", "RETRY"},
    {"SL", "SLOTTIME"},
    {"SQ", "SQUELCH"},
    {"TR", "TRACE"},
    {"TI", "TRIES"},
    {"TD", "TXDELAY"},
    {"UR", "USERS"},
    {"VH", "VHF"},
    {"WN", "WHYNOT"},
    {"XO", "XMITOK"},
    {"BE", "BEACON"},
    {"PT", "PACTIME"},
    {"MI", "MFILTER"},
    // AMTOR, Baudot, ASCII and Morse
    {"AB", "ABAUD"},
    {"AD", "ADELAY"},
    {"AT", "ACRRTTY"},
    {"AZ", "AFILTER"},
    {"AR", "ALFRTTY"},
    {"AO", "AQRTMO"},
    {"CC", "CCITT"},
    {"C1", "CODE"},
    {"CR", "CRADD"},
    {"DD", "DIDDLE"},
    {"EC", "ECHO"},
    {"EA", "EAS"},
    {"MW", "MARSDISP"},
    {"MP", "MSPEED"},
    {"MK", "MYALTCAL"},
    {"Mg", "MYIDENT"},
    {"MG", "MYSELCAL"},
    {"Mw", "MWEIGHT"},
    {"RB", "RBAUD"},
    {"RF", "RFEC"},
    {"RX", "RXREV"},
    {"SR", "SRXALL"},
    {"TX", "TXREV"},
    {"US", "USOS"},
    {"WI", "WIDESHFT"},
    {"WR", "WRU"},
    // FAX, NAVTEX and TDM
    {"BI", "BITINV"},
    {"AY", "ASPECT"},
    {"PY", "PRTYPE"},
    {"CL", "CANLINE"},
    {"FN", "FAXNEG"},
    {"TU", "TDBAUD"},
    {"CP", "CANPAC"},
    {"FS", "FSPEED"},
    {"TN", "TDCHAN"},
    {"CN", "COMMAND"},
    {"GR", "GRAPHICS"},
    {"Cu", "CUSTOM"},
    {"JU", "JUSTIFY"},
    {"CW", "CWID"},
    {"LR", "LEFTRITE"},
    {"HR", "HEREIS"},
    {"NM", "NAVMSG"},
    {"RE", "RECEIVE"},
    {"NS", "NAVSTN"},
    {"RD", "REDISPLA"},
    {"PF", "PRFAX"},
    {"SP", "SENDPAC"},
    {"PC", "PRCON"},
    {"TM", "TIME"},
    {"PO", "PROUT"},
    // messages
    {"UN", "UNPROTO"},
    {"BT", "BTEXT"},
    {"CT", "CTEXT"},
    {"AU", "AAB"},
    {"MB", "MBX"},
    {"Mp", "MDPRMPT"},
    {"CF", "CFROM"},
    {"DF", "DFROM"},
    {"MF", "MFROM"},
    {"MT", "MTO"},
};

const Command* CommandOf(const char* mnemonic) {
  for (const Command& c : Commands) {
    if (std::strncmp(c.mnemonic, mnemonic, 2) == 0) return &c;
  }
  return nullptr;
}

// The name on the setup screen up to its first blank or bracket ("BEACON  [     ]" is BEACON).
std::string ShownName(const char* display) {
  return std::string(display, std::strcspn(display, " ["));
}

// The places that send a command of their own: the BEACON and PACTIME intervals and the last
// three MFILTER bytes go with the place before them.
bool SendsItsOwn(ParamGroup group, int place) {
  const ParamPlace& p = ParamTableOf(group)[place];
  if (p.mnemonic[0] == ' ') return false;
  return place == 0 || std::strcmp(ParamTableOf(group)[place - 1].mnemonic, p.mnemonic) != 0;
}

// The texts for the text places, which each take their own kind of value.
const struct {
  const char* mnemonic;
  const char* value;
} TextValues[] = {
    {"MA", "SIMNOD"}, {"ML", "KD9SIM-3"}, {"MK", "ABCD"}, {"Mg", "ABCDEFG"}, {"MG", "WXYZ"}};

// Changes the value of a place to another one its kind takes and returns what the controller's
// command line then shows for it.
std::string ChangeValue(ParamGroup group, int place) {
  const ParamPlace& p = ParamTableOf(group)[place];
  char* value = ParamValue(group, place);
  char text[ValueSize];
  switch (p.kind) {
    case KindSwitch: {
      const bool on = std::strcmp(value, "ON ") == 0;
      std::snprintf(value, ValueSize, "%s", on ? "OFF" : "ON ");
      return on ? "N" : "Y";
    }
    case KindDecimal: {
      const int number = std::atoi(value) == p.max ? p.min : p.max;
      std::snprintf(value, ValueSize, "%0*d", p.width, number);
      return std::to_string(number);
    }
    case KindHex: {
      const int number = std::strtol(value, nullptr, 16) == p.max ? p.min : p.max;
      std::snprintf(value, ValueSize, "%0*X", p.width, number);
      std::snprintf(text, sizeof text, "$%0*X", p.max > 0xFF ? 4 : 2, number);
      if (group == GroupPacket) {
        // MFILTER: the first byte changes, the others are the built-in 13, 00, 00.
        return std::string(text) + ",$13,$00,$00";
      }
      return text;
    }
    case KindEveryAfter: {
      const bool every = std::strcmp(value, "EVERY") == 0;
      std::snprintf(value, ValueSize, "%s", every ? "AFTER" : "EVERY");
      const int interval = std::atoi(ParamValue(group, place + 1));
      return std::string(every ? "AFTER " : "EVERY ") + std::to_string(interval);
    }
    case KindHostBaud:
    case KindRadioBaud: {
      const bool host = p.kind == KindHostBaud;
      const char* next = host ? (std::strcmp(value, "1200") == 0 ? "2400" : "1200")
                              : (std::strcmp(value, "150") == 0 ? "200" : "150");
      std::snprintf(value, ValueSize, "%-*s", p.width, next);
      return next;
    }
    case KindAddress:
      std::snprintf(value, ValueSize, "%s", "None");
      return "NONE";
    case KindText:
      for (const auto& t : TextValues) {
        if (std::strcmp(t.mnemonic, p.mnemonic) == 0) {
          std::snprintf(value, ValueSize, "%-*s", p.width, t.value);
          return t.value;
        }
      }
      ADD_FAILURE() << "no test value for " << p.mnemonic;
      return "";
    case KindNone:
      break;
  }
  return "";
}

TEST(SettingNames, EveryMnemonicOfTheSetupScreensIsTheCommandTheScreenNames) {
  for (ParamGroup group : {GroupPacket, GroupHf, GroupFax}) {
    for (int place = 0; place < ParamCountOf(group); ++place) {
      if (!SendsItsOwn(group, place)) continue;
      const ParamPlace& p = ParamTableOf(group)[place];
      SCOPED_TRACE(p.mnemonic);
      const Command* command = CommandOf(p.mnemonic);
      ASSERT_NE(command, nullptr) << "not a command of the controller";
      // The screens shorten MYALIAS to MYA, MYCALL to MYC and so on.
      EXPECT_EQ(std::string(command->name).rfind(ShownName(p.name), 0), 0u)
          << p.name << " is not " << command->name;
    }
  }
}

// The bytes the controller sends until it has been quiet for a while.
std::string Drain() {
  std::string bytes;
  for (int quiet = 0; quiet < 3;) {
    DelayMs(20);
    bool any = false;
    for (int b = RxGetByte(); b >= 0; b = RxGetByte()) {
      bytes += static_cast<char>(b);
      any = true;
    }
    quiet = any ? 0 : quiet + 1;
  }
  return bytes;
}

// Every place and message is changed and sent as the setup screens send it; then, on the
// controller's own command line, each command's full name shows the value sent.
TEST(SettingNames, AValueSentFromTheTablesIsTheOneTheCommandLineShowsByName) {
  ResetProgramState();
  SimLine line(SimHostMode);
  OpenTestPort();

  struct Sent {
    std::string name;
    std::string shown;
  };
  std::vector<Sent> sent;
  for (ParamGroup group : {GroupPacket, GroupHf, GroupFax}) {
    for (int place = 0; place < ParamCountOf(group); ++place) {
      if (!SendsItsOwn(group, place)) continue;
      const ParamPlace& p = ParamTableOf(group)[place];
      SCOPED_TRACE(p.mnemonic);
      const std::string shown = ChangeValue(group, place);
      ASSERT_EQ(ParamSend(group, place), 0) << reinterpret_cast<const char*>(CommandBuffer);
      const Command* command = CommandOf(p.mnemonic);
      ASSERT_NE(command, nullptr);
      sent.push_back({command->name, shown});
    }
  }
  ASSERT_EQ(sent.size(), 108u);

  // The message group, with its own builders.
  std::snprintf(Messages.unproto, sizeof Messages.unproto, "%s", "CQ VIA WIDE1-1");
  std::snprintf(Messages.btext, sizeof Messages.btext, "%s", "KD9SIM mailbox on");
  std::snprintf(Messages.ctext, sizeof Messages.ctext, "%s", "Welcome to KD9SIM");
  std::snprintf(Messages.aab, sizeof Messages.aab, "%s", "KSIM DE KD9SIM");
  std::snprintf(Messages.mbx1, sizeof Messages.mbx1, "%s", "W1AW");
  std::snprintf(Messages.mbx2, sizeof Messages.mbx2, "%s", "KB6SIM");
  std::snprintf(Messages.mdprmpt, sizeof Messages.mdprmpt, "%s", "Your message, Ctrl-Z ends it");
  const struct {
    const char* mnemonic;
    const char* text;
    const char* shown;
  } texts[] = {{"UN", Messages.unproto, "CQ VIA WIDE1-1"},
               {"BT", Messages.btext, "KD9SIM mailbox on"},
               {"CT", Messages.ctext, "Welcome to KD9SIM"},
               {"AU", Messages.aab, "KSIM DE KD9SIM"},
               {"Mp", Messages.mdprmpt, "Your message, Ctrl-Z ends it"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.mnemonic);
    ParamBuildText(t.mnemonic, t.text);
    ASSERT_EQ(ParamSendBuffer(), 0);
    sent.push_back({CommandOf(t.mnemonic)->name, t.shown});
  }
  ParamBuildMbx();
  ASSERT_EQ(ParamSendBuffer(), 0);
  sent.push_back({"MBX", "W1AW KB6SIM"});
  const struct {
    const char* mnemonic;
    AddressList* list;
    const char* mode;
    const char* call;
    const char* shown;
  } lists[] = {{"CF", &Messages.cfrom, "Yes ", "W1AW", "YES W1AW"},
               {"DF", &Messages.dfrom, "No  ", "KB6SIM", "NO KB6SIM"},
               {"MF", &Messages.mfrom, "None", nullptr, "NONE"},
               {"MT", &Messages.mto, "All ", nullptr, "ALL"}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.mnemonic);
    std::snprintf(l.list->mode, sizeof l.list->mode, "%s", l.mode);
    if (l.call != nullptr)
      std::snprintf(l.list->calls[0], sizeof l.list->calls[0], "%-10s", l.call);
    ParamBuildAddress(l.mnemonic, *l.list);
    ASSERT_EQ(ParamSendBuffer(), 0);
    sent.push_back({CommandOf(l.mnemonic)->name, l.shown});
  }

  const uint8_t leave[] = {0x01, 'O', 'H', 'O', 'N', 0x17, 0};
  SendHostFrame(leave);
  EXPECT_NE(Drain().find("cmd:"), std::string::npos) << "the command line after HO N";
  for (const Sent& s : sent) {
    SendRawText((s.name + "\r").c_str());
    std::string expected = s.name;
    expected.resize(8, ' ');
    expected += " " + s.shown + "\r\n";
    const std::string answer = Drain();
    EXPECT_NE(answer.find(expected), std::string::npos) << s.name << ": " << answer;
  }
  // MYCALL's short form on the command line is MY.
  SendRawText("MY\r");
  EXPECT_NE(Drain().find("MYCALL   KD9SIM-3\r\n"), std::string::npos);
  WinCloseAll();
  PortClose();
}

}  // namespace
