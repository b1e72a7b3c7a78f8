// The parameter tables against the controller's list of parameters: order, names, mnemonics,
// kinds, limits, widths and built-in values, and the message group's built-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device/incoming.h"
#include "device/params.h"
#include "link/errors.h"

namespace {

// One row as the parameter list writes it; kind holds the list's own wording ("switch",
// "decimal 1..15, 2 digits", "hex 00..FF, 2 digits", "text, 9 characters", ...).
struct PlaceRow {
  int place;
  const char* name;
  const char* mnemonic;
  const char* builtin;
  const char* kind;
};

const PlaceRow PacketRows[] = {
    {0, "3RDPARTY", "3R", "OFF", "switch"},
    {1, "8BITCONV", "8B", "ON ", "switch"},
    {2, "ACKPRIOR", "AN", "OFF", "switch"},
    {3, "AUDELAY", "AQ", "000", "decimal 0..120, 3 digits"},
    {4, "ALFPACK", "AP", "OFF", "switch"},
    {5, "AX25L2V2", "AV", "ON ", "switch"},
    {6, "AXDELAY", "AX", "000", "decimal 0..180, 3 digits"},
    {7, "AXHANG", "AH", "00", "decimal 0..20, 2 digits"},
    {8, "BBSMSGS", "BB", "OFF", "switch"},
    {9, "CASEDISP", "CX", "0", "decimal 0..2, 1 digit"},
    {10, "CHECK", "CK", "030", "decimal 0..250, 3 digits"},
    {11, "CHCALL", "CB", "OFF", "switch"},
    {12, "CMDTIME", "CQ", "001", "decimal 0..250, 3 digits"},
    {13, "CMSG", "CM", "OFF", "switch"},
    {14, "CBELL", "CU", "OFF", "switch"},
    {15, "CONSTAMP", "CG", "ON ", "switch"},
    {16, "CPACTIME", "CI", "OFF", "switch"},
    {17, "DAYSTAMP", "DS", "OFF", "switch"},
    {18, "DWAIT", "DW", "016", "decimal 0..250, 3 digits"},
    {19, "FRACK", "FR", "03", "decimal 1..15, 2 digits"},
    {20, "FULLDUP", "FU", "OFF", "switch"},
    {21, "HBAUD", "HB", "300 ", "host baud list"},
    {22, "HEADERLN", "HD", "ON ", "switch"},
    {23, "HID", "HI", "OFF", "switch"},
    {24, "ILFPACK", "IL", "OFF", "switch"},
    {25, "MAILDROP", "MV", "OFF", "switch"},
    {26, "MAXFRAME", "MX", "4", "decimal 1..7, 1 digit"},
    {27, "MBELL", "ME", "OFF", "switch"},
    {28, "MCON", "MC", "0", "decimal 0..6, 1 digit"},
    {29, "MDIGI", "MD", "OFF", "switch"},
    {30, "MDMON", "Mm", "OFF", "switch"},
    {31, "MID", "Mi", "000", "decimal 0..250, 3 digits"},
    {32, "MONITOR", "MN", "4", "decimal 0..6, 1 digit"},
    {33, "MPROTO", "MQ", "ON ", "switch"},
    {34, "MRPT", "MR", "ON ", "switch"},
    {35, "MSTAMP", "MS", "ON ", "switch"},
    {36, "MYA", "MA", "         ", "text, 9 characters"},
    {37, "MYC", "ML", "         ", "text, 9 characters"},
    {38, "PACLEN", "PL", "128", "decimal 0..255, 3 digits"},
    {39, "PASSALL", "PX", "OFF", "switch"},
    {40, "PERSIST", "PE", "063", "decimal 0..127, 3 digits"},
    {41, "PPERSIST", "PP", "ON ", "switch"},
    {42, "RELINK", "RL", "OFF", "switch"},
    {43, "RESPTIME", "RP", "005", "decimal 0..250, 3 digits"},
    {44, "RETRY", "RY", "10", "decimal 0..15, 2 digits"},
    {45, "SLOTTIME", "SL", "010", "decimal, 3 digits, upper limit not fixed here"},
    {46, "SQUELCH", "SQ", "OFF", "switch"},
    {47, "TRACE", "TR", "OFF", "switch"},
    {48, "TRIES", "TI", "00", "decimal 0..15, 2 digits"},
    {49, "TXDELAY", "TD", "030", "decimal 0..120, 3 digits"},
    {50, "USERS", "UR", "01", "decimal 0..10, 2 digits"},
    {51, "VHF", "VH", "OFF", "switch"},
    {52, "WHYNOT", "WN", "OFF", "switch"},
    {53, "XMITOK", "XO", "ON ", "switch"},
    {54, "BEACON  [     ]", "BE", "EVERY", "every/after"},
    {55, "Interval[   ]", "BE", "000", "decimal 0..250, 3 digits"},
    {56, "PACTIME [     ]", "PT", "AFTER", "every/after"},
    {57, "Interval[   ]", "PT", "010", "decimal 0..250, 3 digits"},
    {58, "MFILTER", "MI", "07", "hex 00..FF, 2 digits"},
    {59, "", "MI", "13", "hex 00..FF, 2 digits"},
    {60, "", "MI", "00", "hex 00..FF, 2 digits"},
    {61, "", "MI", "00", "hex 00..FF, 2 digits"},
};
const PlaceRow HfRows[] = {
    {0, "ABAUD", "AB", "110", "radio baud list"},
    {1, "ADELAY", "AD", "4", "decimal 1..9, 1 digit"},
    {2, "ACRRTTY", "AT", "000", "decimal 0..255, 3 digits"},
    {3, "AFILTER", "AZ", "OFF", "switch"},
    {4, "ALFRTTY", "AR", "ON ", "switch"},
    {5, "AQRTMO", "AO", "045", "decimal, 3 digits, upper limit not fixed here"},
    {6, "CCITT", "CC", "ON ", "switch"},
    {7, "CODE", "C1", "0", "decimal 0..5, 1 digit"},
    {8, "CRADD", "CR", "OFF", "switch"},
    {9, "DIDDLE", "DD", "OFF", "switch"},
    {10, "ECHO", "EC", "ON ", "switch"},
    {11, "EAS", "EA", "ON ", "switch"},
    {12, "MARSDISP", "MW", "OFF", "switch"},
    {13, "MSPEED", "MP", "20", "decimal 5..99, 2 digits"},
    {14, "MYALT", "MK", "    ", "text, 4 characters"},
    {15, "MYIDENT", "Mg", "       ", "text, 7 characters"},
    {16, "MYSEL", "MG", "    ", "text, 4 characters"},
    {17, "MWEIGHT", "Mw", "10", "decimal 5..15, 2 digits"},
    {18, "RBAUD", "RB", "45 ", "radio baud list"},
    {19, "RFEC", "RF", "ON ", "switch"},
    {20, "RXREV", "RX", "OFF", "switch"},
    {21, "SRXALL", "SR", "OFF", "switch"},
    {22, "TXREV", "TX", "OFF", "switch"},
    {23, "USOS", "US", "OFF", "switch"},
    {24, "WIDESHFT", "WI", "OFF", "switch"},
    {25, "WRU", "WR", "OFF", "switch"},
};
const PlaceRow FaxRows[] = {
    {0, "BITINV", "BI", "00", "hex 00..FF, 2 digits"},
    {1, "ASPECT", "AY", "2", "decimal 1..6, 1 digit"},
    {2, "PRTYPE", "PY", "002", "decimal 0..255, 3 digits"},
    {3, "CANLINE", "CL", "18", "hex 00..FF, 2 digits"},
    {4, "FAXNEG", "FN", "OFF", "switch"},
    {5, "TDBAUD", "TU", "096", "decimal 0..200, 3 digits"},
    {6, "CANPAC", "CP", "19", "hex 00..FF, 2 digits"},
    {7, "FSPEED", "FS", "2", "decimal 0..4, 1 digit"},
    {8, "TDCHAN", "TN", "0", "decimal 0..3, 1 digit"},
    {9, "COMMAND", "CN", "03", "hex 00..FF, 2 digits"},
    {10, "GRAPHICS", "GR", "1", "decimal 0..6, 1 digit"},
    {11, " ", "  ", " ", "none"},
    {12, "CUSTOM", "Cu", "0A15", "hex 0000..FFFF, 4 digits"},
    {13, "JUSTIFY", "JU", "00", "decimal 0..15, 2 digits"},
    {14, " ", " ", " ", "none"},
    {15, "CWID", "CW", "06", "hex 00..FF, 2 digits"},
    {16, "LEFTRITE", "LR", "ON ", "switch"},
    {17, " ", " ", " ", "none"},
    {18, "HEREIS", "HR", "02", "hex 00..FF, 2 digits"},
    {19, "NAVMSG  [All ][             ]", "NM", "All ", "address list, with the NAVMSG list text"},
    {20, " ", " ", " ", "none"},
    {21, "RECEIVE", "RE", "04", "hex 00..FF, 2 digits"},
    {22, "NAVSTN  [All ][             ]", "NS", "All ", "address list, with the NAVSTN list text"},
    {23, " ", " ", " ", "none"},
    {24, "REDISPLA", "RD", "12", "hex 00..FF, 2 digits"},
    {25, "PRFAX", "PF", "ON ", "switch"},
    {26, " ", " ", " ", "none"},
    {27, "SENDPAC", "SP", "0D", "hex 00..FF, 2 digits"},
    {28, "PRCON", "PC", "OFF", "switch"},
    {29, " ", " ", " ", "none"},
    {30, "TIME", "TM", "14", "hex 00..FF, 2 digits"},
    {31, "PROUT", "PO", "OFF", "switch"},
    {32, " ", " ", " ", "none"},
};

// What a kind description says about a place.
struct KindExpect {
  ParamKind kind = KindNone;
  int min = 0;
  int max = 0;
  int width = 0;
  bool max_open = false;  // the upper limit is the program's choice, within three digits
};

KindExpect Parse(const std::string& text) {
  KindExpect e;
  int a = 0, b = 0, n = 0;
  unsigned ha = 0, hb = 0;
  if (text == "switch") {
    e = {KindSwitch, 0, 0, 3};
  } else if (text == "every/after") {
    e = {KindEveryAfter, 0, 0, 5};
  } else if (text == "host baud list") {
    e = {KindHostBaud, 0, 0, 4};
  } else if (text == "radio baud list") {
    e = {KindRadioBaud, 0, 0, 3};
  } else if (text.rfind("address list", 0) == 0) {
    e = {KindAddress, 0, 0, 4};
  } else if (text == "none") {
    e = {KindNone, 0, 0, 1};
  } else if (text == "decimal, 3 digits, upper limit not fixed here") {
    e = {KindDecimal, 0, 0, 3, true};
  } else if (std::sscanf(text.c_str(), "decimal %d..%d, %d digit", &a, &b, &n) == 3) {
    e = {KindDecimal, a, b, n};
  } else if (std::sscanf(text.c_str(), "hex %x..%x, %d digits", &ha, &hb, &n) == 3) {
    e = {KindHex, static_cast<int>(ha), static_cast<int>(hb), n};
  } else if (std::sscanf(text.c_str(), "text, %d characters", &n) == 1) {
    e = {KindText, 0, 0, n};
  } else {
    ADD_FAILURE() << "kind not understood: " << text;
  }
  return e;
}

template <int N, int M>
void CheckGroup(const char* group, const ParamPlace (&table)[N], const PlaceRow (&rows)[M],
                char (&values)[N][ValueSize]) {
  static_assert(N == M, "one row per place");
  for (int i = 0; i < N; ++i) {
    const PlaceRow& row = rows[i];
    const ParamPlace& p = table[i];
    SCOPED_TRACE(std::string(group) + " place " + std::to_string(i) + " " + row.name);
    ASSERT_EQ(row.place, i);
    EXPECT_STREQ(p.name, row.name);
    EXPECT_STREQ(p.mnemonic, row.mnemonic);
    EXPECT_STREQ(p.builtin, row.builtin);
    EXPECT_STREQ(values[i], row.builtin);
    const KindExpect e = Parse(row.kind);
    EXPECT_EQ(p.kind, e.kind);
    EXPECT_EQ(p.width, e.width);
    EXPECT_EQ(p.min, e.min);
    if (e.max_open) {
      EXPECT_GE(p.max, 100);
      EXPECT_LE(p.max, 999);
    } else {
      EXPECT_EQ(p.max, e.max);
    }
    if (e.kind == KindDecimal || e.kind == KindHex) {
      // The width of a number follows from its maximum, and the built-in fills it.
      EXPECT_EQ(ParamNumberWidth(p.kind, p.max), e.width);
      EXPECT_EQ(static_cast<int>(std::strlen(p.builtin)), e.width);
    }
  }
}

TEST(ParamTables, PacketGroupInDisplayOrder) {
  ParamsReset();
  CheckGroup("packet", PacketTable, PacketRows, PacketValues);
}

TEST(ParamTables, HfGroupInDisplayOrder) {
  ParamsReset();
  CheckGroup("HF", HfTable, HfRows, HfValues);
}

TEST(ParamTables, FaxGroupInDisplayOrder) {
  ParamsReset();
  CheckGroup("FAX", FaxTable, FaxRows, FaxValues);
}

TEST(ParamTables, MessageGroupBuiltIns) {
  ParamsReset();
  EXPECT_STREQ(Messages.unproto, "CQ");
  EXPECT_STREQ(Messages.btext, "%");
  EXPECT_STREQ(Messages.ctext, "%");
  EXPECT_STREQ(Messages.aab, "%");
  EXPECT_STREQ(Messages.mbx1, "None");
  EXPECT_STREQ(Messages.mbx2, "");
  EXPECT_STREQ(Messages.mdprmpt, "Enter Message, ^Z (CTRL-Z) to End");
  EXPECT_STREQ(Messages.navmsg_list, " ");
  EXPECT_STREQ(Messages.navstn_list, " ");
  const struct {
    const AddressList* list;
    const char* mode;
  } lists[] = {{&Messages.cfrom, "All "},
               {&Messages.dfrom, "All "},
               {&Messages.mfrom, "All "},
               {&Messages.mto, "None"}};
  for (const auto& l : lists) {
    EXPECT_STREQ(l.list->mode, l.mode);
    for (const auto& call : l.list->calls) EXPECT_STREQ(call, "          ");
  }
  const char* mnemonics[] = {"UN", "BT", "CT", "AU", "MB", "Mp", "CF", "DF", "MF", "MT"};
  for (int i = 0; i < MessageCount; ++i) EXPECT_STREQ(MessageTable[i].mnemonic, mnemonics[i]);
}

TEST(ParamTables, ResetPutsBackWhatWasChanged) {
  ParamsReset();
  std::strcpy(PacketValues[19], "12");
  std::strcpy(HfValues[0], "300");
  std::strcpy(FaxValues[27], "1B");
  std::strcpy(Messages.unproto, "BEACON");
  std::strcpy(Messages.mto.mode, "Yes ");
  std::strcpy(Messages.mto.calls[3], "W1AW");
  std::strcpy(Messages.navstn_list, "ABC");
  ParamsReset();
  EXPECT_STREQ(PacketValues[19], "03");
  EXPECT_STREQ(HfValues[0], "110");
  EXPECT_STREQ(FaxValues[27], "0D");
  EXPECT_STREQ(Messages.unproto, "CQ");
  EXPECT_STREQ(Messages.mto.mode, "None");
  EXPECT_STREQ(Messages.mto.calls[3], "          ");
  EXPECT_STREQ(Messages.navstn_list, " ");
}

TEST(ParamTables, LimitsByPlace) {
  const struct {
    bool hf;
    int place;
    int max, min;
  } cases[] = {
      {false, 19, 15, 1},   // FRACK
      {false, 38, 255, 0},  // PACLEN
      {false, 26, 7, 1},    // MAXFRAME
      {false, 54, 250, 0},  // BEACON: asked with the mode's place, gives the interval's limits
      {false, 56, 250, 0},  // PACTIME likewise
      {false, 0, 0, 0},     // a switch has none
      {true, 1, 9, 1},      // ADELAY
      {true, 13, 99, 5},    // MSPEED
      {true, 17, 15, 5},    // MWEIGHT
      {true, 0, 0, 0},      // ABAUD is a list
      {true, -1, 0, 0},     // outside the group
      {false, PacketCount, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.hf ? "HF place " : "packet place ") + std::to_string(c.place));
    const ParamLimits limits = (c.hf ? HfLimits : PacketLimits)(c.place);
    EXPECT_EQ(limits.max, c.max);
    EXPECT_EQ(limits.min, c.min);
  }
}

TEST(ErrorTexts, ByCode) {
  const char* texts[] = {"Bad",
                         "Too Many",
                         "Not Enough",
                         "Too Long",
                         "Range",
                         "Call Sign",
                         "Unknown Command",
                         "Need VIA",
                         "Not While Connected",
                         "Need MYCALL",
                         "Need MYSELCAL",
                         "Already Connected",
                         "Not While Disconnected",
                         "Different Connectees",
                         "Too Many Outstanding Packets",
                         "Clock Not Set",
                         "Need ALL/NONE/YES/NO",
                         "Not in this Mode",
                         "Message Not Found",
                         "No Free Memory",
                         "Not Your Message"};
  for (int code = 1; code <= 21; ++code) EXPECT_STREQ(ErrorText(code), texts[code - 1]) << code;
  for (int code : {0, -1, 22, 127}) EXPECT_EQ(ErrorText(code), nullptr) << code;
}

}  // namespace
