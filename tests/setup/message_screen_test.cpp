// The message setup screen against the simulated controller: the texts, the MBX calls and the
// address lists, the cursor's way around them, and entries longer than their fields.
#include <cstring>

#include "link/errors.h"
#include "setup/screens.h"
#include "tests/setup/setup_fixture.h"

namespace {

// The window's interior starts at screen (1, 1).
constexpr int Top = 1, Left = 1;

class MessageScreenTest : public SetupTest {
 protected:
  // The Escape goes in last, behind the queued script, so everything has to be pushed before this
  // call and checked after it.
  static void Run() {
    Esc();
    MessageSetupScreen();
  }
};

TEST_F(MessageScreenTest, ShowsTheLabelsAndTheValues) {
  std::string title, unproto, mbx, mdprmpt, cfrom, slots, mto_last;
  Then([&] {
    title = Row(0);
    unproto = Cells(Top, Left, 12);
    mbx = Cells(Top + 7, Left, 32);
    mdprmpt = Cells(Top + 8, Left, 42);
    cfrom = Cells(Top + 10, Left, 14);
    slots = Cells(Top + 11, Left, 56);
    mto_last = Cells(Top + 21, Left, 56);
  });
  Run();
  EXPECT_NE(title.find(" PK-232 Message Setup Screen \xCD\xCD Alt-H:Help\xCD"), std::string::npos);
  EXPECT_EQ(unproto, "UNPROTO: CQ ");
  EXPECT_EQ(mbx, "MBX    :[None      ][          ]");
  EXPECT_EQ(mdprmpt, "MDPRMPT: Enter Message, ^Z (CTRL-Z) to End");
  EXPECT_EQ(cfrom, "CFROM  :[All ]");
  // A slot row is 8 blanks under the label and four slots of 12 columns, ten for the call and two
  // for the brackets: 8 + 4 * 12 = 56.
  EXPECT_EQ(slots, "        [          ][          ][          ][          ]");
  EXPECT_EQ(mto_last, slots);
}

TEST_F(MessageScreenTest, ATextIsSentWithoutItsTrailingBlanks) {
  std::string shown;
  Scan(ScanDown);  // BTEXT
  Key(KeyEnter);
  Keys("Hello from the test   \r");
  // Twenty cells are read for a text of 19 characters, so the cell behind it must be blank as
  // well.
  Then([&] { shown = Cells(Top + 2, Left + 9, 20); });
  Run();
  EXPECT_STREQ(Messages.btext, "Hello from the test");
  EXPECT_EQ(Sent("BT"), std::vector<std::string>{"BTHello from the test"});
  EXPECT_EQ(Sim("BT"), "Hello from the test");
  EXPECT_EQ(shown, "Hello from the test ");
}

TEST_F(MessageScreenTest, EscapeInThePromptChangesAndSendsNothing) {
  Key(KeyEnter);  // UNPROTO
  Keys("W1AW");
  // This Escape closes only the prompt; the one in Run() then leaves the screen.
  Esc();
  Run();
  EXPECT_STREQ(Messages.unproto, "CQ");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MessageScreenTest, ALongTextRunsOnIntoTheRowBelowAndReplacesAllOfTheOld) {
  // The first row has 78 - 9 = 69 cells after the label, so 119 characters leave 50 for the second
  // row. The entry thus covers the split and the blanks after it.
  const std::string longer(119, 'x');
  std::string first_row, second_row, after;
  Scan(ScanDown, 2);  // CTEXT
  Key(KeyEnter);
  Keys(longer + "\r");
  Then([&] {
    first_row = Cells(Top + 4, Left + 9, 69);
    second_row = Cells(Top + 5, Left, 78);
  });
  Key(KeyEnter);
  Keys("short\r");
  // The short text ends in the first row, so the second must be wiped for the old tail to
  // disappear.
  Then([&] { after = Cells(Top + 5, Left, 78); });
  Run();
  EXPECT_EQ(first_row, std::string(69, 'x'));
  EXPECT_EQ(second_row, std::string(50, 'x') + std::string(28, ' '));
  EXPECT_EQ(after, std::string(78, ' '));
  EXPECT_EQ(Sent("CT"), (std::vector<std::string>{"CT" + longer, "CTshort"}));
  EXPECT_EQ(Sim("CT"), "short");
}

TEST_F(MessageScreenTest, AnOverlongEntryNeverOverrunsItsBuffer) {
  Scan(ScanDown, 3);  // AAB, 24 characters; the MBX calls follow it in memory
  Key(KeyEnter);
  // Characters beyond the field's size are dropped and Enter still ends the entry: 30 typed, 24
  // kept.
  Keys(std::string(30, 'a') + "\r");
  Scan(ScanDown);  // MBX
  Key(KeyEnter);
  Keys("w1abcdefghijk\r");  // ten characters at most
  Keys("x");                // the controller refuses a call that long: its box
  Run();
  EXPECT_EQ(std::strlen(Messages.aab), 24u);
  EXPECT_EQ(std::strlen(Messages.mbx1), 10u);
  // The second call follows the first, so it would no longer be empty if the 13 typed characters
  // had run past the ten allowed.
  EXPECT_STREQ(Messages.mbx2, "");
  EXPECT_EQ(Sent("AU"), std::vector<std::string>{"AU" + std::string(24, 'a')});
}

TEST_F(MessageScreenTest, BothMbxCallsGoInTheCommand) {
  std::string shown;
  Scan(ScanDown, 4);  // MBX
  Scan(ScanRight);
  Key(KeyEnter);
  Keys("w1aw\r");
  Then([&] { shown = Cells(Top + 7, Left, 32); });
  Run();
  EXPECT_STREQ(Messages.mbx2, "w1aw");
  // The command takes both calls by position, so an empty first call goes out as "None" to keep
  // the second in its place. The text is sent as typed; the upper case seen below is the
  // controller's.
  EXPECT_EQ(Sent("MB"), std::vector<std::string>{"MBNone w1aw"});
  EXPECT_EQ(Sim("MB"), "NONE W1AW");
  EXPECT_EQ(shown, "MBX    :[None      ][w1aw      ]");
}

TEST_F(MessageScreenTest, AListSendsItsSlotsUpToTheFirstEmptyOne) {
  std::string mode;
  Scan(ScanDown, 6);  // CFROM's mode
  Key(KeyEnter);      // None
  Key(KeyEnter);      // Yes
  Scan(ScanDown);     // slot 1
  Key(KeyEnter);
  Keys("k1abc\r");
  Scan(ScanRight);  // slot 2
  Key(KeyEnter);
  Keys("k2abc\r");
  // Slot 3 is passed over on purpose, to leave a gap before slot 4.
  Scan(ScanRight, 2);  // slot 4
  Key(KeyEnter);
  Keys("k4abc\r");
  Then([&] { mode = Cells(Top + 10, Left + 9, 4); });
  Run();
  EXPECT_STREQ(Messages.cfrom.mode, "Yes ");
  EXPECT_EQ(mode, "Yes ");
  EXPECT_STREQ(Messages.cfrom.calls[3], "k4abc");
  // Every change sends the whole list again, mode first. The call in slot 4 stays in the table but
  // lies behind the empty slot 3, so the last two commands are the same.
  EXPECT_EQ(Sent("CF"), (std::vector<std::string>{"CFNone", "CFYes ", "CFYes k1abc ",
                                                  "CFYes k1abc k2abc ", "CFYes k1abc k2abc "}));
  EXPECT_EQ(Sim("CF"), "YES K1ABC,K2ABC");
}

TEST_F(MessageScreenTest, ARefusedCallInAListShowsTheErrorAndStaysInTheList) {
  std::string box;
  Scan(ScanDown, 9);  // DFROM's mode
  Key(KeyEnter);      // None
  Key(KeyEnter);      // Yes
  Scan(ScanDown);     // the first slot
  Key(KeyEnter);
  Keys("w1aw-99\r");  // no SSID above 15
  Then([&] { box = Row(8); });
  Key('x');
  Run();
  EXPECT_NE(box.find(ErrorText(6)), std::string::npos) << box;
  EXPECT_STREQ(Messages.dfrom.calls[0], "w1aw-99");
  EXPECT_EQ(Sent("DF"), (std::vector<std::string>{"DFNone", "DFYes ", "DFYes w1aw-99 "}));
  // The mode alone was accepted before the call was typed, and the refused command does not undo
  // it.
  EXPECT_EQ(Sim("DF"), "YES");
}

TEST_F(MessageScreenTest, CursorKeysSkipTheSecondRowsOfTheTexts) {
  // Rows and columns count from the window's interior. Each text takes two rows, so one Down from
  // row 0 lands on row 2, and Up from row 10 lands on row 8.
  const struct {
    const char* name;
    std::vector<uint8_t> keys;
    int row, col;
  } moves[] = {
      {"down from UNPROTO", {ScanDown}, 2, 9},
      {"up from CFROM's mode",
       {ScanPgDn, ScanPgUp, ScanDown, ScanDown, ScanDown, ScanDown, ScanDown, ScanDown, ScanUp},
       8,
       9},
      {"down from AAB to MBX", {ScanDown, ScanDown, ScanDown, ScanDown}, 7, 9},
      {"MBX's second call", {ScanDown, ScanDown, ScanDown, ScanDown, ScanEnd}, 7, 21},
      {"a text has one field", {ScanRight}, 0, 9},
      {"slots", {ScanPgDn, ScanUp, ScanEnd}, 20, 45},
      {"no seventh MTO slot", {ScanPgDn, ScanEnd}, 21, 21},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    // The moves count from the opening position, so each case starts afresh.
    Fresh();
    for (uint8_t scan : m.keys) Scan(scan);
    std::pair<int, int> at;
    Then([&] { at = Cursor(); });
    Run();
    EXPECT_EQ(at, std::make_pair(Top + m.row, Left + m.col));
  }
}

TEST_F(MessageScreenTest, AClickOnATextsSecondRowOpensItsPrompt) {
  std::string prompt;
  HeadlessMouseClick(1, 40, Top + 3);  // BTEXT's second row
  Then([&] { prompt = Row(8); });
  Esc();                                // the prompt
  // The click takes the place of the Escape that Run() would push, which is why the screen is
  // called directly. With Run() that key would be left over and the pending count would not be
  // zero.
  HeadlessMouseClick(1, 40, Top + 22);  // the footer leaves
  MessageSetupScreen();
  EXPECT_NE(prompt.find(" Enter text, use CTRL-P as pass thru "), std::string::npos) << prompt;
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
