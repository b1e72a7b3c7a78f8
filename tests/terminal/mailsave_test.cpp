// PakMail kept over a power-off: the PKMAIL.SAV format (round trip byte for byte, damaged files
// refused whole), and the save at exit and the restore at start against the simulated PK-232,
// which forgets its mailbox when it is started afresh; and what goes wrong: a refused restore, a
// damaged file, another station's file, a refused save, a save that would lose mail, a
// controller that falls silent or never stops talking during the save.
#include "terminal/mailsave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "sim/sim.h"
#include "tests/support/program_state.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// The messages are chosen to trip a reader that looks for line ends or field names instead of
// counting bytes. The second text holds a NUL and control bytes, hence its explicit length of 31.
// The third has a line break and "Title: 3" inside its title, and a text that looks like the
// closing line of the file.
MailFile Sample() {
  MailFile mail;
  mail.mycall = "W1XYZ-3";
  mail.messages = {
      {1, "W1AW", "ALL", "Field day rules", "Line one\rLine two\r"},
      {7, "KB6SIM", "W1XYZ", "",
       std::string("bytes \x00\x01\x10\x17\x1A\xFF and CR LF\r\n kept\r\n", 31)},
      {12, "", "", "Title: 3\r\nTitle", "End: 0\r\n"},
  };
  return mail;
}

// Writing, parsing and writing again must give the same structure and the same bytes. The empty
// MailFile covers a file with no messages.
TEST(MailFileTest, RoundTripKeepsEveryByte) {
  const MailFile cases[] = {MailFile{}, Sample()};
  for (const MailFile& mail : cases) {
    SCOPED_TRACE(mail.messages.size());
    const std::string text = MailFileText(mail);
    MailFile read;
    ASSERT_EQ(MailFileParse(text, &read), MailOk) << text;
    EXPECT_EQ(read, mail);
    EXPECT_EQ(MailFileText(read), text);
  }
  const std::string text = MailFileText(Sample());
  // The three header lines take 19, 20 and 17 bytes with their CR LF, 56 together.
  EXPECT_EQ(text.substr(0, 56), "VORLANE PakMail 1\r\nController: PK-232\r\nMycall: W1XYZ-3\r\n");
}

TEST(MailFileTest, DamagedFilesAreRefusedWhole) {
  const std::string good = MailFileText(Sample());
  // Every file cut short, whatever the place.
  for (size_t length = 0; length < good.size(); ++length) {
    MailFile read;
    read.mycall = "untouched";
    ASSERT_EQ(MailFileParse(good.substr(0, length), &read), MailDamaged) << length;
    EXPECT_EQ(read.mycall, "untouched");
  }
  // Changes the first match in a fresh copy of the good file. A text that does not occur fails the
  // check, and replace then throws, so a case cannot pass by testing an unchanged file.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The first title, "Field day rules", is 15 bytes long, so 16 runs one byte past it and 14
  // leaves its last letter over. The message count stands in the file twice, at the start and at
  // the end, and one case upsets each of them.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"another format", replaced("PakMail 1", "PakMail 2")},
      {"a length too long", replaced("Title: 15\r\n", "Title: 16\r\n")},
      {"a length too short", replaced("Title: 15\r\n", "Title: 14\r\n")},
      {"a length not a number", replaced("Title: 15\r\n", "Title: 1x\r\n")},
      {"a huge length", replaced("Title: 15\r\n", "Title: 999999999\r\n")},
      {"more messages said than there are", replaced("Messages: 3", "Messages: 4")},
      {"the count at the end differs", replaced("End: 3", "End: 2")},
      {"a field missing", replaced("From: W1AW\r\n", "")},
      {"bytes after the end", good + "x"},
      {"LF line ends", replaced("\r\nController", "\nController")},
      {"binary noise", std::string("\x00\xFF\x01\x17", 4)},
  };
  for (const auto& c : cases) {
    MailFile read;
    EXPECT_EQ(MailFileParse(c.bytes, &read), MailDamaged) << c.name;
  }
}

TEST(MailFileTest, ReadOfTheControllerGivesItsFields) {
  MailMessage m;
  ASSERT_TRUE(MailParseRead("Msg# 4  From: W1AW  To: ALL\rTitle: Field day\rText\rmore\r", &m));
  EXPECT_EQ(m, (MailMessage{0, "W1AW", "ALL", "Field day", "Text\rmore\r"}));
  // An empty sender: the addressee's label is not taken from the blank behind "From:".
  ASSERT_TRUE(MailParseRead("Msg# 5  From:   To: ALL\rTitle: t\r", &m));
  EXPECT_EQ(m, (MailMessage{0, "", "ALL", "t", ""}));
  ASSERT_TRUE(MailParseRead("Msg# 5  From:  To:  To: A\rTitle: t\r", &m));
  EXPECT_EQ(m.from, " To:");
  EXPECT_EQ(m.to, "A");
  EXPECT_FALSE(MailParseRead("Msg# 5  To: ALL  From: W1AW\rTitle: t\r", &m));
  EXPECT_FALSE(MailParseRead("No messages\r", &m));
  EXPECT_FALSE(MailParseRead("Msg# 4  From: W1AW  To: ALL\rno title line\r", &m));
}

// The simulated controller in host mode on the line, power-on state (three messages waiting),
// in a scratch directory. A fresh controller is a power-off and on: the mailbox holds only the
// messages of power-on again.
class MailSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(600000);
    old_dir = fs::current_path();
    char pattern[] = "/tmp/vorlane_mail_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::current_path(dir);
    PowerOn();
    OpenTestPort();
  }
  void TearDown() override {
    WinCloseAll();
    PortClose();
    HeadlessSetPeer(HeadlessPeer{});
    SimDestroy(sim);
    fs::current_path(old_dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void PowerOn() {
    if (sim != nullptr) SimDestroy(sim);
    SimOptions options;
    options.start = SimHostMode;
    options.traffic_speed = 0;
    options.send = [this](const uint8_t* bytes, size_t count) {
      if (!babbling) return HeadlessPeerSend(bytes, count);
      held.append(reinterpret_cast<const char*>(bytes), count);
    };
    sim = SimCreate(options);
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      to_controller.append(reinterpret_cast<const char*>(bytes), count);
      if (!silent_after.empty() && to_controller.find(silent_after) != std::string::npos)
        SimSetSilent(sim, true);
      if (!babble_after.empty() && !babbling &&
          to_controller.find(babble_after) != std::string::npos) {
        SimSetSilent(sim, true);
        babbling = true;
        babble_from_ms = PcMillis();
      }
      SimReceive(sim, bytes, count, PcMillis());
    };
    peer.on_tick = [this](uint32_t now_ms) {
      SimTick(sim, now_ms);
      // A station heard every millisecond, its monitored frames ahead of every answer.
      if (!babbling) return;
      HeadlessPeerSend(std::string("\x01\x3FW1AW>ID:hi\r\x17"));
      HeadlessPeerSend(held);
      held.clear();
    };
    HeadlessSetPeer(peer);
  }

  static std::string FileBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static MailFile Saved() {
    MailFile mail;
    EXPECT_EQ(MailFileRead(MailFileName, &mail), MailOk) << FileBytes(MailFileName);
    return mail;
  }
  // Send Message frames the program sent since the last clear.
  int Sends() const {
    int n = 0;
    for (size_t at = to_controller.find("\x01OS1"); at != std::string::npos;
         at = to_controller.find("\x01OS1", at + 1))
      ++n;
    return n;
  }
  // The screen once a box with text shows, then a key for it.
  // A box that never comes gets an Enter after a minute of the program's clock, so a test
  // fails instead of waiting.
  void ReadBox(const std::string& text) {
    HeadlessPushAction([this, text] { LookForBox(text, 300); });
  }
  void LookForBox(const std::string& text, int tries) {
    const std::string screen = HeadlessScreenText();
    if (screen.find(text) == std::string::npos && tries > 0) {
      HeadlessPushDelay(200);
      HeadlessPushAction([this, text, tries] { LookForBox(text, tries - 1); });
      return;
    }
    box_screen = screen;
    HeadlessPushKeys("\r");
  }
  std::string Mycall() const { return SimParamValue(sim, "ML"); }
  // Two messages of the operator's own, kept in a file as a save would have.
  MailFile WithTwoOfMine() {
    EXPECT_EQ(MailSave(&notice), MailOk);
    MailFile mail = Saved();
    mail.messages.push_back({4, Mycall(), "KB1ABC", "Antenna party", "Bring a ladder.\rTom\r"});
    mail.messages.push_back({5, Mycall(), "ALL", "Net tonight", "2000 local on the repeater\r"});
    return mail;
  }

  Sim* sim = nullptr;
  std::string to_controller;
  std::string silent_after;  // the controller falls silent once the program has sent this
  bool babbling = false;
  // The controller stops answering and starts babbling once the program has sent this.
  std::string babble_after;
  uint32_t babble_from_ms = 0;
  std::string held;  // the controller's answers, held for the next millisecond while babbling
  MailNotice notice;
  std::string box_screen;
  fs::path old_dir;
  std::string dir;
};

TEST_F(MailSaveTest, SaveReadsEveryMessageWithItsFields) {
  ASSERT_EQ(MailSave(&notice), MailOk);
  EXPECT_EQ(notice.text, "");
  const MailFile mail = Saved();
  EXPECT_EQ(mail.mycall, Mycall());
  ASSERT_EQ(mail.messages.size(), 3U);
  EXPECT_EQ(mail.messages[0],
            (MailMessage{1, "W1AW", "ALL", "Field day rules",
                         "Field day starts Saturday 1800 UTC and runs 24 hours.\r"
                         "Log every contact with time, band, mode and exchange.\r73 de W1AW\r"}));
  EXPECT_EQ(mail.messages[1].to, Mycall());
  EXPECT_EQ(mail.messages[2].title, "Node down Sunday");
  EXPECT_FALSE(MailboxOpen) << "the mailbox is left with Bye";
}

TEST_F(MailSaveTest, MessagesAreKeptOverAPowerOff) {
  WriteFile(MailFileName, MailFileText(WithTwoOfMine()));
  to_controller.clear();
  ASSERT_EQ(MailRestore(), MailOk);
  EXPECT_EQ(Sends(), 2) << "only the messages the mailbox lacks are sent";
  ASSERT_EQ(MailSave(&notice), MailOk);
  ASSERT_EQ(Saved().messages.size(), 5U);

  // Power off and on: the controller holds its power-on messages only; the restore puts the two
  // back and nothing is doubled.
  PowerOn();
  to_controller.clear();
  ASSERT_EQ(MailRestore(), MailOk);
  EXPECT_EQ(Sends(), 2);
  ASSERT_EQ(MailSave(&notice), MailOk);
  EXPECT_EQ(notice.text, "") << "nothing was lost";
  const MailFile after = Saved();
  ASSERT_EQ(after.messages.size(), 5U);
  EXPECT_EQ(after.messages[3].title, "Antenna party");
  EXPECT_EQ(after.messages[3].to, "KB1ABC");
  EXPECT_EQ(after.messages[3].text, "Bring a ladder.\rTom\r");
  EXPECT_EQ(after.messages[4].title, "Net tonight");
  EXPECT_FALSE(fs::exists("PKMAIL.BAK"));
}

TEST_F(MailSaveTest, RestoreThatFailsSaysSoAndLeavesTheFile) {
  struct Case {
    const char* name;
    const char* refused;  // the command the controller refuses, if any
    uint8_t code;
    int result;
    const char* box;
  };
  const Case cases[] = {
      {"the controller refuses the first message", "S1", 19, MailRefused,
       "PakMail Refused 1 of 5 Messages"},
      {"the mailbox does not open", "M1", 21, MailRefused, "PakMail Refused: No Message Restored"},
      {"a damaged file", nullptr, 0, MailDamaged, "PKMAIL.SAV Is Damaged: No Message Restored"},
      {"another station's file", nullptr, 0, MailOtherStation,
       "PKMAIL.SAV Holds the Mail of N0CALL, Not of "},
  };
  const MailFile mine = WithTwoOfMine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerOn();
    MailFile file = mine;
    std::string bytes = MailFileText(file);
    if (c.result == MailDamaged) bytes = bytes.substr(0, bytes.size() - 20);
    if (c.result == MailOtherStation) {
      file.mycall = "N0CALL";
      bytes = MailFileText(file);
    }
    if (c.refused != nullptr) SimForceError(sim, c.refused, c.code);
    WriteFile(MailFileName, bytes);
    to_controller.clear();
    box_screen.clear();
    ReadBox(c.box);
    EXPECT_EQ(MailRestore(), c.result);
    EXPECT_NE(box_screen.find(c.box), std::string::npos) << box_screen;
    EXPECT_EQ(FileBytes(MailFileName), bytes) << "the file is left as it was";
    if (c.result != MailRefused) {
      EXPECT_EQ(Sends(), 0);
    }
  }
}

// Whatever took messages out of the mailbox (a restart, a refused restore, a kill), the file that
// held them is kept as PKMAIL.BAK and the operator is told; a file the save cannot read is kept
// aside too. A save that loses nothing leaves no backup and says nothing.
TEST_F(MailSaveTest, SaveThatWouldLoseMailKeepsTheOldFileAside) {
  const MailFile five = WithTwoOfMine();  // the power-on three and two of the operator's
  struct Case {
    const char* name;
    std::string old_bytes;
    int result;
    const char* said;
  };
  const Case cases[] = {
      {"two messages gone", MailFileText(five), MailBackedUp,
       "2 Messages of PKMAIL.SAV Not in PakMail: Old File Kept as PKMAIL.BAK"},
      {"a damaged file", MailFileText(five).substr(0, 100), MailBackedUp,
       "The Old PKMAIL.SAV Was Damaged: Kept as PKMAIL.BAK"},
      {"the same messages", MailFileText(Saved()), MailOk, ""},
      {"no file yet", "", MailOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerOn();
    std::error_code ec;
    fs::remove("PKMAIL.BAK", ec);
    fs::remove(MailFileName, ec);
    if (!c.old_bytes.empty()) WriteFile(MailFileName, c.old_bytes);
    EXPECT_EQ(MailSave(&notice), c.result);
    EXPECT_EQ(notice.text, c.said);
    EXPECT_EQ(Saved().messages.size(), 3U);
    if (c.result == MailBackedUp) {
      EXPECT_EQ(FileBytes("PKMAIL.BAK"), c.old_bytes);
      EXPECT_EQ(notice.title, " PakMail Saved ");
    } else {
      EXPECT_FALSE(fs::exists("PKMAIL.BAK"));
    }
  }
}

// The controller keeps a restored message as its own; the file keeps who sent it, over any number
// of power-offs, and a message of the station's own stays its own.
TEST_F(MailSaveTest, SenderIsKeptOverRestores) {
  MailFile mail = WithTwoOfMine();
  mail.messages.push_back({6, "W9XYZ", "ALL", "Hamfest", "Sunday at the fairground\r"});
  mail.messages.push_back({7, "W9XYZ", "ALL", "Hamfest", "Sunday at the fairground\r"});
  WriteFile(MailFileName, MailFileText(mail));
  for (int power_on = 0; power_on < 2; ++power_on) {
    SCOPED_TRACE(power_on);
    PowerOn();
    ASSERT_EQ(MailRestore(), MailOk);
    ASSERT_EQ(MailSave(&notice), MailOk) << notice.text;
    const MailFile after = Saved();
    ASSERT_EQ(after.messages.size(), 7U);
    EXPECT_EQ(after.messages[0].from, "W1AW");
    EXPECT_EQ(after.messages[3].from, Mycall());
    EXPECT_EQ(after.messages[4].from, Mycall());
    EXPECT_EQ(after.messages[5].from, "W9XYZ");
    EXPECT_EQ(after.messages[6].from, "W9XYZ");
    EXPECT_EQ(after.messages[5].text, "Sunday at the fairground\r");
  }
  EXPECT_NE(SimParamValue(sim, "MY"), "W9XYZ");
}

TEST_F(MailSaveTest, RefusedSaveKeepsTheOldFileWhole) {
  const std::string old_bytes = MailFileText(Sample());
  WriteFile(MailFileName, old_bytes);
  SimForceError(sim, "M1", 21);
  EXPECT_EQ(MailSave(&notice), MailRefused);
  EXPECT_EQ(notice.text, "PakMail Refused: PKMAIL.SAV Not Changed");
  EXPECT_EQ(FileBytes(MailFileName), old_bytes);
  EXPECT_FALSE(MailboxOpen);
}

// A controller that stops answering (before the save, or in the middle of reading a message)
// ends the save within the silence bound, and the file stays as it was; one that never stops
// sending other traffic ends it at the bound of the whole read-out. Neither ends the program.
TEST_F(MailSaveTest, SaveAtExitIsBounded) {
  struct Case {
    const char* name;
    std::string silent_after;
    bool babbling;
    uint32_t bound_ms;
    const char* said;
  };
  const char* silent = "The PK-232 Did Not Answer: PKMAIL.SAV Not Changed";
  const Case cases[] = {
      {"silent from the start", "\x01", false, MailExitSilenceMs + 200, silent},
      {"silent after the mailbox opened", "\x01OM1", false, MailExitSilenceMs + 200, silent},
      {"silent while a message is read", "\x01OR102", false, 3 * MailExitSilenceMs, silent},
      {"talking all the time", "", true, MailExitReadOutMs + 1000,
       "The PK-232 Did Not Finish in Time: PKMAIL.SAV Not Changed"},
  };
  const std::string old_bytes = MailFileText(Sample());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerOn();
    WriteFile(MailFileName, old_bytes);
    silent_after = c.silent_after;
    babbling = c.babbling;
    const uint32_t start = PcMillis();
    int result = -1;
    EXPECT_NO_THROW(result = MailSave(&notice));
    const uint32_t took = PcMillis() - start;
    EXPECT_EQ(result, MailSilent);
    EXPECT_LE(took, c.bound_ms);
    EXPECT_GE(took, c.babbling ? MailExitReadOutMs : MailExitSilenceMs);
    EXPECT_EQ(notice.text, c.said);
    EXPECT_EQ(FileBytes(MailFileName), old_bytes);
    EXPECT_FALSE(fs::exists("PKMAIL.BAK"));
    EXPECT_FALSE(MailboxOpen);
    silent_after.clear();
    babbling = false;
  }
}

// A controller that keeps sending other traffic but never answers a read-out command: each 750 ms
// of the command counts as a try whatever arrives meanwhile, so the command ends the save within
// the silence bound, not at the bound of the whole read-out.
TEST_F(MailSaveTest, CommandUnansweredAmidOtherTrafficEndsTheSave) {
  const std::string old_bytes = MailFileText(Sample());
  WriteFile(MailFileName, old_bytes);
  babble_after = "\x01OR1";
  int result = -1;
  EXPECT_NO_THROW(result = MailSave(&notice));
  ASSERT_TRUE(babbling) << "the listing was read and a message asked for";
  const uint32_t took = PcMillis() - babble_from_ms;
  EXPECT_EQ(result, MailSilent);
  EXPECT_GE(took, MailExitSilenceMs);
  EXPECT_LE(took, MailExitSilenceMs + 200);
  EXPECT_EQ(notice.text, "The PK-232 Did Not Answer: PKMAIL.SAV Not Changed");
  EXPECT_EQ(FileBytes(MailFileName), old_bytes);
  EXPECT_FALSE(fs::exists("PKMAIL.BAK"));
  EXPECT_FALSE(MailboxOpen);
}

TEST_F(MailSaveTest, NoFileNoRestore) {
  EXPECT_EQ(MailRestore(), MailNoFile);
  EXPECT_TRUE(to_controller.empty()) << "nothing is asked of the controller";
}

}  // namespace
