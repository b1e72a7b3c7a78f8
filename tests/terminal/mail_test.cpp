// The mail menu against a scripted controller: the frames of each mailbox command, the message
// number and call-sign prompts, the listing collected frame after frame into the receive window,
// the dividers, and answers that carry no text, are refused, cut off or garbled.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/errors.h"
#include "terminal/divider.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;

// The helpers only queue keys or read back what was recorded. A test sets up the scripted answers
// and its whole key sequence first, and nothing happens until RunScreen plays it. Anything wanted
// from the live screen therefore has to be copied by an action queued among the keys.
class MailTest : public TerminalFixture {
 protected:
  // F2 opens the mailbox, F2 again the mail menu; then the item (0 Bye .. 5 Back) is chosen.
  static void MailItem(int item) {
    // The first F2 opens the mailbox only if it is closed, so a loop that calls this again must
    // reset MailboxOpen or every later key lands one step off.
    Scan(ScanF2);
    Scan(ScanF2);
    for (int i = 0; i < item; ++i) Scan(ScanDown);
    Keys("\r");
  }
  // Keeps the mailbox commands in the order sent and drops the rest, such as the CO status
  // queries, whose number depends on how long the screen runs.
  Bodies MailCommands() const {
    Bodies out;
    for (const std::string& c : Commands()) {
      const std::string m = c.substr(0, 2);
      if (m == "M1" || m == "B1" || m == "K1" || m == "L1" || m == "R1" || m == "S1") {
        out.push_back(c);
      }
    }
    return out;
  }
  // The receive window's rows, trailing blanks removed, up to the first empty one.
  static Bodies ReceiveRows() {
    Bodies rows;
    for (int r = 0; r < RxRows; ++r) {
      std::string t = Trimmed(r);
      if (t.empty()) break;
      rows.push_back(t);
    }
    return rows;
  }
};

// The values are the menu positions and serve as the count of Down presses in MailItem: List is 2,
// so two presses from Bye.
enum { Bye, Kill, List, Read, Send, Back };

struct NumberCase {
  const char* name;
  const char* typed;  // answers to the prompt, each ended by Enter
  const char* sent;
};

TEST_F(MailTest, MessageNumberIsSentAsTwoDigitsAndOnlyOneToNinetyNineIsTaken) {
  // In the second case 0, the empty answer and "ab" are each turned down before 7 goes out as
  // K107. The ESC literal is split in two because "\x1b42" would be read as one long hex escape.
  const NumberCase cases[] = {
      {"7 as 07", "7\r", "K107"},
      {"0, empty and letters ask again", "0\r\rab\r7\r", "K107"},
      {"above 99 asks again", "123\r12\r", "K112"},
      {"ESC asks again",
       "\x1b"
       "42\r",
       "K142"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    MailboxOpen = false;
    MailItem(Kill);
    Keys(c.typed);
    AfterKeys([] {});
    // With the mailbox open the first ESC sends B1 and stays on the screen; the second one leaves
    // it.
    Esc();  // Bye
    Esc();  // leaves
    RunScreen(ModePacket);
    EXPECT_EQ(MailCommands(), (Bodies{"M1", c.sent, "B1"}));
  }
}

// An empty call is a valid answer here, unlike an empty message number, which is asked for again.
TEST_F(MailTest, SendWithAnEmptyCallSendsS1AloneAndShowsTheSendDivider) {
  std::string divider;
  MailItem(Send);
  Keys("\r");
  AfterKeys([&] { divider = Divider(); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(MailCommands(), (Bodies{"M1", "S1", "B1"}));
  EXPECT_EQ(divider.substr(0, 79), std::string(DividerSend));
}

TEST_F(MailTest, RefusedSendPutsTheMailboxDividerBack) {
  const struct {
    const char* name;
    int error;
    const char* reply;
  } cases[] = {
      {"error code", 6, nullptr},
      {"a reply with text", 0, "Not sent\x06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    // Without these clears the S1 error of the first case would still be there in the second,
    // which is about a reply that carries text.
    errors.clear();
    replies.clear();
    MailboxOpen = false;
    // Answers are looked up by the two-character command, so "S1" also serves the frame S1W1AW.
    if (c.error != 0) errors["S1"] = c.error;
    if (c.reply != nullptr) replies["S1"] = c.reply;
    std::string divider;
    MailItem(Send);
    Keys("W1AW\r");
    HeadlessPushDelay(500);
    Keys(" ");  // the error box, if any
    AfterKeys([&] { divider = Divider(); });
    Esc();
    Esc();
    RunScreen(ModePacket);
    EXPECT_EQ(MailCommands(), (Bodies{"M1", "S1W1AW", "B1"}));
    EXPECT_EQ(divider.substr(0, 79), std::string(DividerMailbox));
  }
}

// ESC cancels this prompt, while at the message number it only asks again. B1 still follows
// because the mailbox stayed open.
TEST_F(MailTest, EscAtTheCallSignSendsNothing) {
  MailItem(Send);
  Keys("\x1b");
  AfterKeys([] {});
  Esc();
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(MailCommands(), (Bodies{"M1", "B1"}));
}

TEST_F(MailTest, ListingIsCollectedFrameAfterFrameAndChannelTextComesAfterIt) {
  // The scripted reply leaves out the command name, but the for_polls frames are sent as they
  // stand and so carry their own L1, which must not appear in the rows.
  replies["L1"] = "Msg# one\rtwo\r";
  for_polls.push_back(SentFrame{0x4F, "L1three\r"});
  for_polls.push_back(SentFrame{0x30, "chan\r\n"});
  for_polls.push_back(SentFrame{0x4F, "L1four\r\n"});
  Bodies rows;
  MailItem(List);
  HeadlessPushDelay(15000);
  HeadlessPushAction([&] { rows = ReceiveRows(); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  // "chan" was queued ahead of "four" yet is shown after it, under its channel heading: channel
  // data waits until the listing has ended.
  EXPECT_EQ(rows, (Bodies{"Msg# one", "two", "three", "four", "Channel 0:", "chan"}));
  EXPECT_EQ(MailCommands(), (Bodies{"M1", "L1", "B1"}));
  EXPECT_FALSE(QuietErrors);
}

// Channel text that came before the listing's reply (held by the command's exchange) is shown
// before channel text that came during the listing.
TEST_F(MailTest, ChannelTextAroundAListingKeepsTheOrderItCameIn) {
  replies["L1"] = "Msg# one\r";
  on_command = [](const SentFrame& frame) {
    if (frame.body.substr(0, 2) == "L1") SendFrame(0x30, "before\r\n");
  };
  for_polls.push_back(SentFrame{0x30, "during\r\n"});
  for_polls.push_back(SentFrame{0x4F, "L1two\r"});
  for_polls.push_back(SentFrame{0x30, "later\r\n"});
  Bodies rows;
  MailItem(List);
  HeadlessPushDelay(15000);
  HeadlessPushAction([&] { rows = ReceiveRows(); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  // "two" comes before the heading although "during" was queued ahead of it, and one heading
  // covers all three channel lines.
  EXPECT_EQ(rows, (Bodies{"Msg# one", "two", "Channel 0:", "before", "during", "later"}));
}

struct NoTextCase {
  const char* name;
  int item;
  const char* reply;  // nullptr: the error below
  int error;
  const char* shown;
};

TEST_F(MailTest, AnswersWithoutTextShowPakMailError) {
  const NoTextCase cases[] = {
      {"list with one character", List, "x", 0, "No Text In The Answer"},
      {"read of a missing message", Read, nullptr, 11, "Message Not Found"},
      {"list refused", List, nullptr, 20, "Not Your Message"},
  };
  for (const NoTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    replies.clear();
    errors.clear();
    MailboxOpen = false;
    if (c.reply != nullptr) {
      // Only List and Read are told apart: any item other than List would be scripted as R1.
      replies[c.item == List ? "L1" : "R1"] = c.reply;
    } else {
      errors[c.item == List ? "L1" : "R1"] = c.error;
    }
    std::string box;
    MailItem(c.item);
    // Read asks for a message number before it sends anything; List has no prompt, so a number
    // here would be stray keys.
    if (c.item == Read) Keys("3\r");
    HeadlessPushDelay(500);
    // Copied before the blank is played, since that key closes the box.
    HeadlessPushAction([&] { box = HeadlessScreenText(); });
    Keys(" ");
    AfterKeys([] {});
    Esc();
    Esc();
    RunScreen(ModePacket);
    EXPECT_NE(box.find("PakMail Error"), std::string::npos) << box;
    EXPECT_NE(box.find(c.shown), std::string::npos) << box;
  }
}

// Only the first row is checked, because what the damaged frames leave on the screen is not fixed.
// The command list shows that L1 is not sent again and that ESC still closes the mailbox with B1.
TEST_F(MailTest, CutOffAndGarbledAnswersEndTheListingWithoutHarm) {
  replies["L1"] = "Msg#\r";
  for_polls.push_back(SentFrame{0x4F, "L1cut\x01"});
  for_polls.push_back(SentFrame{0x4F, std::string("L1\x10", 3)});  // escapes its own ETB
  for_polls.push_back(SentFrame{0x4F, std::string("\x10\x10\x17\x17", 4)});
  Bodies rows;
  MailItem(List);
  HeadlessPushDelay(15000);
  HeadlessPushAction([&] { rows = ReceiveRows(); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  // Stops the test here when nothing was shown, as rows[0] on an empty vector is undefined.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "Msg#");
  EXPECT_EQ(MailCommands(), (Bodies{"M1", "L1", "B1"}));
  EXPECT_FALSE(MailboxOpen);
}

TEST_F(MailTest, BackChangesNothingAndByeClosesTheMailbox) {
  std::string after_back, after_bye;
  bool open_after_back = false;
  MailItem(Back);
  AfterKeys([&] {
    after_back = Divider();
    open_after_back = MailboxOpen;
  });
  // Back left the mailbox open, so a single F2 brings up the menu, with Bye as its first item.
  Scan(ScanF2);
  Keys("\r");  // Bye
  AfterKeys([&] { after_bye = Divider(); });
  // One ESC is enough here, since Bye has already closed the mailbox.
  Esc();
  RunScreen(ModePacket);
  EXPECT_TRUE(open_after_back);
  EXPECT_EQ(after_back.substr(0, 79), std::string(DividerMailbox));
  EXPECT_EQ(after_bye.substr(0, 79), std::string(DividerNormal));
  EXPECT_EQ(MailCommands(), (Bodies{"M1", "B1"}));
}

}  // namespace

// The same menu against the simulated controller's mailbox and its stored messages.
#include "tests/support/sim_line.h"

namespace {

// Built directly on the gtest base class, without the scripted answers of TerminalFixture, so the
// test queues its keys through the Headless calls and starts TerminalScreen itself.
class SimMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(120000);
    // The simulated controller is in place, already in host mode, before the port is opened.
    line = new SimLine(SimHostMode);
    OpenTestPort();
    IncomingFrameHandler = HandleIncomingFrame;
  }
  void TearDown() override {
    WinCloseAll();
    // The port is closed while the line behind it still exists; deleting the line first would
    // reverse the order of SetUp.
    PortClose();
    delete line;
  }
  // Owned by the fixture: created in SetUp and deleted in TearDown.
  SimLine* line = nullptr;
};

TEST_F(SimMailTest, ListAndReadTheStoredMessages) {
  std::string listed, read;
  HeadlessPushScan(ScanF2);
  HeadlessPushScan(ScanF2);
  HeadlessPushScan(ScanDown);
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");  // List Messages
  HeadlessPushDelay(15000);
  HeadlessPushAction([&] { listed = HeadlessScreenText(); });
  HeadlessPushScan(0x2E);  // Alt-C
  // The mailbox is still open from the listing, so one F2 reaches the menu, and three Downs select
  // Read.
  HeadlessPushScan(ScanF2);
  for (int i = 0; i < 3; ++i) HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r1\r");  // Read Message 1
  HeadlessPushDelay(15000);
  HeadlessPushAction([&] { read = HeadlessScreenText(); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  CurrentMode = ModePacket;
  TerminalScreen();
  EXPECT_NE(listed.find("Msg#"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Field day rules"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Swap meet Saturday"), std::string::npos) << listed;
  EXPECT_NE(read.find("Field day starts Saturday"), std::string::npos) << read;
  EXPECT_NE(read.find("73 de W1AW"), std::string::npos) << read;
  // Holds only if the first of the two ESCs closed the mailbox before the second left the screen.
  EXPECT_FALSE(MailboxOpen);
}

}  // namespace
