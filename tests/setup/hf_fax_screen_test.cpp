// The AMTOR/BAUDOT/ASCII/MORSE and FAX/NAVTEX/TDM setup screens against the simulated controller,
// and the help that a right click or Alt-H shows for a field.
#include "files/help.h"
#include "link/errors.h"
#include "setup/screens.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int HfTop = 9, HfLeft = 1;
constexpr int FaxTop = 5, FaxLeft = 17;

class HfScreenTest : public SetupTest {
 protected:
  // The moves are relative and only queued here. From the opening position they equal the grid
  // coordinates, and with four fields to a row the place in HfValues is row * 4 + field: RBAUD at
  // (4, 2) is place 18.
  static void GoTo(int row, int field) {
    Scan(ScanDown, row);
    Scan(ScanRight, field);
  }
  // Call this after the whole script is queued: its Escape must be the last key, and the screen
  // reads everything during this call. Checks on the results come after it.
  static void Run() {
    Esc();
    HfSetupScreen();
  }
};

TEST_F(HfScreenTest, ShowsTheHfGroup) {
  std::string first, last;
  Then([&] {
    // A row is four fields of 19 columns, 76 in all.
    first = Cells(HfTop, HfLeft, 76);
    last = Cells(HfTop + 6, HfLeft, 76);
  });
  Run();
  EXPECT_EQ(first,
            Fields({{"ABAUD", "110"}, {"ADELAY", "4"}, {"ACRRTTY", "000"}, {"AFILTER", "OFF"}}, 19)
                .substr(0, 76));
  // Two fields fill 38 columns and the rest of the row must be blank, which makes up the same 76.
  EXPECT_EQ(last, Fields({{"WIDESHFT", "OFF"}, {"WRU", "OFF"}}, 19) + std::string(38, ' '));
}

TEST_F(HfScreenTest, EnterStepsTheRadioRatesAndSwitches) {
  Key(KeyEnter);    // ABAUD 110 -> 150
  GoTo(4, 2);       // RBAUD
  Scan(ScanRight);  // RFEC, then back
  Scan(ScanLeft);
  // The eighth Enter reaches 300, which is why Sent("RB")[7] is RB300; the ninth wraps to the
  // first rate. Rates are padded to three characters in the table and on the line, hence "45 ".
  for (int i = 0; i < 8; ++i) Key(KeyEnter);  // 45 round to 300
  Key(KeyEnter);                              // and on to 45
  Run();
  EXPECT_STREQ(HfValues[0], "150");
  EXPECT_EQ(Sim("AB"), "150");
  EXPECT_STREQ(HfValues[18], "45 ");
  EXPECT_EQ(Sent("RB").back(), "RB45 ");
  EXPECT_EQ(Sent("RB")[7], "RB300");
  EXPECT_EQ(Sim("RB"), "45");
}

TEST_F(HfScreenTest, ASelcalIsSetThenAskedForAndTheAnswerShown) {
  std::string shown;
  GoTo(4, 0);  // MYSEL
  Keys("wxyz\r");
  // Values start nine columns into a field, after the label. This runs once the entry has ended,
  // so it reads what the screen drew from the answer.
  Then([&] { shown = Cells(HfTop + 4, HfLeft + 9, 4); });
  Run();
  // The first command sets the call in upper case; the second, with no argument, asks for it back.
  EXPECT_EQ(Sent("MG"), (std::vector<std::string>{"MGWXYZ", "MG"}));
  EXPECT_STREQ(HfValues[16], "WXYZ");
  EXPECT_EQ(shown, "WXYZ");
  EXPECT_EQ(Sim("MG"), "WXYZ");
}

TEST_F(HfScreenTest, ARefusedSelcalIsNotAskedForAndShowsTheError) {
  std::string box;
  GoTo(3, 2);  // MYALT
  Keys("ab\r");
  Then([&] { box = Row(8); });
  // The error box waits for a key. Without this one it would take the Escape that Run() queues for
  // the screen.
  Key('x');
  Run();
  // The short entry is padded to four characters before it is sent. After the refusal no bare "MK"
  // follows, yet the table keeps what was typed.
  EXPECT_EQ(Sent("MK"), std::vector<std::string>{"MKAB  "});
  EXPECT_NE(box.find(ErrorText(1)), std::string::npos) << box;
  EXPECT_STREQ(HfValues[14], "AB  ");
}

TEST_F(HfScreenTest, ANumberWithTheHfLimits) {
  GoTo(3, 1);  // MSPEED 5..99
  Keys("35\r");
  // Three rows up in the same column leads from place 13 to place 1, because each row holds four
  // places.
  Scan(ScanUp, 3);  // ADELAY 1..9
  Keys("9\r");
  Run();
  EXPECT_STREQ(HfValues[13], "35");
  EXPECT_EQ(Sim("MP"), "35");
  EXPECT_STREQ(HfValues[1], "9");
  EXPECT_EQ(Sim("AD"), "9");
}

TEST_F(HfScreenTest, TheLastRowHasTwoFields) {
  std::pair<int, int> at;
  Scan(ScanPgDn);
  Scan(ScanEnd);
  Then([&] { at = Cursor(); });
  Run();
  // Column 28 is the second field's value: one field width of 19 plus the 9 columns of its label.
  EXPECT_EQ(at, std::make_pair(HfTop + 6, HfLeft + 28));
}

class FaxScreenTest : public SetupTest {
 protected:
  // Here a row has three fields, so the place in FaxValues is row * 3 + field: FAXNEG at (1, 1) is
  // place 4 and SENDPAC at (9, 0) is place 27.
  static void GoTo(int row, int field) {
    Scan(ScanDown, row);
    Scan(ScanRight, field);
  }
  static void Run() {
    Esc();
    FaxSetupScreen();
  }
};

TEST_F(FaxScreenTest, ShowsTheFaxGroupAndTheNavtexTemplates) {
  std::string first, navmsg, last;
  Then([&] {
    first = Cells(FaxTop, FaxLeft, 45);
    navmsg = Cells(FaxTop + 6, FaxLeft, 45);
    last = Cells(FaxTop + 10, FaxLeft, 45);
  });
  Run();
  EXPECT_EQ(first, Fields({{"BITINV", "00"}, {"ASPECT", "2"}, {"PRTYPE", "002"}}, 15));
  // NAVMSG takes the room of two 15-column fields: 8 for the label, 6 for the bracketed mode, 15
  // for the bracketed list text and one blank.
  EXPECT_EQ(navmsg, Fields({{"HEREIS", "02"}}, 15) + "NAVMSG  [All ][             ] ");
  EXPECT_EQ(last, Fields({{"TIME", "14"}, {"PROUT", "OFF"}, {"", ""}}, 15));
}

TEST_F(FaxScreenTest, AnyKeyStepsASwitchButEscapeLeavesIt) {
  GoTo(1, 1);  // FAXNEG
  Keys("x");
  Keys(" ");
  Keys("q");
  Esc();
  FaxSetupScreen();
  EXPECT_STREQ(FaxValues[4], "ON ");
  // Three keys step the switch from OFF to ON, back to OFF and to ON again, with a command for
  // each step. The Escape adds none.
  EXPECT_EQ(Sent("FN"), (std::vector<std::string>{"FNY", "FNN", "FNY"}));
  EXPECT_EQ(Sim("FN"), "Y");
}

TEST_F(FaxScreenTest, HexAndDecimalFields) {
  const struct {
    const char* name;
    int row, field, place;
    const char* keys;
    const char* value;
    const char* sent;
    const char* mnemonic;
    const char* controller;
  } cases[] = {
      {"CANLINE", 1, 0, 3, "1a\r", "1A", "CL$1A", "CL", "$1A"},
      {"CUSTOM is four digits", 4, 0, 12, "20\r", "0020", "Cu$0020", "Cu", "$0020"},
      {"below ASPECT's minimum", 0, 1, 1, "0\rx", "2", "AY2", "AY", "2"},
      {"TDBAUD", 1, 2, 5, "150\r", "150", "TU150", "TU", "150"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its moves from the first field and expects the starting values, so nothing
    // may carry over from the case before.
    Fresh();
    GoTo(c.row, c.field);
    Keys(c.keys);
    Run();
    EXPECT_STREQ(FaxValues[c.place], c.value);
    EXPECT_EQ(Sent(c.mnemonic), std::vector<std::string>{c.sent});
    EXPECT_EQ(Sim(c.mnemonic), c.controller);
  }
}

TEST_F(FaxScreenTest, KeysThatMeanNothingOnAFieldAreIgnored) {
  GoTo(1, 0);  // CANLINE takes hex digits only
  Keys("g");
  Key(KeyEnter);
  Scan(ScanRight, 2);  // TDBAUD takes digits only
  Keys("a");
  Scan(ScanDown, 2);  // GRAPHICS: the third column's blank places are never reached
  Keys("z");
  Run();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaxScreenTest, NavmsgWithItsListText) {
  std::string shown;
  GoTo(6, 2);  // the list text
  Keys("abc\r");
  Scan(ScanLeft);  // the mode
  Key(KeyEnter);   // None
  Key(KeyEnter);   // Yes
  Then([&] { shown = Cells(FaxTop + 6, FaxLeft + 23, 21); });
  Run();
  EXPECT_STREQ(FaxValues[19], "Yes ");
  EXPECT_STREQ(Messages.navmsg_list, "ABC          ");
  // Every change sends the command, but the list text goes out only with the mode Yes. Typing
  // "abc" under All therefore sends "NMAll " alone, and the text first appears two steps later,
  // padded to its 13 characters.
  EXPECT_EQ(Sent("NM"), (std::vector<std::string>{"NMAll ", "NMNone", "NMYes  ABC          "}));
  EXPECT_EQ(Sim("NM"), "YES ABC");
  EXPECT_EQ(shown, "[Yes ][ABC          ]");
}

TEST_F(FaxScreenTest, ARefusedListTextShowsTheErrorAndStaysInTheTable) {
  std::string box;
  GoTo(7, 2);  // NAVSTN's list text: stations are letters
  Keys("ab1\r");
  Scan(ScanLeft);
  Key(KeyEnter);  // None
  Key(KeyEnter);  // Yes
  Then([&] { box = Row(8); });
  Key('x');
  Run();
  // The digit is not refused while it is typed, because under All the text stays behind. The
  // refusal comes with Yes, so the controller keeps NONE from the step before while the table
  // already says Yes.
  EXPECT_EQ(Sent("NS"), (std::vector<std::string>{"NSAll ", "NSNone", "NSYes  AB1          "}));
  EXPECT_NE(box.find(ErrorText(1)), std::string::npos) << box;
  EXPECT_EQ(Sim("NS"), "NONE");
  EXPECT_STREQ(FaxValues[22], "Yes ");
}

TEST_F(FaxScreenTest, LeavingMakesSendpacTheSendingCharacter) {
  GoTo(9, 0);  // SENDPAC
  Keys("1b\r");
  Run();
  EXPECT_STREQ(FaxValues[27], "1B");
  // The two hex digits in the table are turned into the byte itself by the time the screen has
  // returned.
  EXPECT_EQ(SendPacketChar, 0x1B);
}

TEST_F(FaxScreenTest, RightOnTheLowerRowsStaysInTheSecondColumn) {
  std::vector<std::pair<int, int>> at;
  Scan(ScanRight, 2);
  Then([&] { at.push_back(Cursor()); });
  Scan(ScanDown, 3);
  Scan(ScanRight);
  Then([&] { at.push_back(Cursor()); });
  Scan(ScanDown, 3);
  Scan(ScanRight);
  Then([&] { at.push_back(Cursor()); });
  Run();
  // In the top row the third value is at 2 * 15 + 9 = 39. Three rows down the cursor falls back to
  // the second column, 15 + 9 = 24, and Right leaves it there. On NAVMSG's row Right can go on
  // from the mode at 24 to the list text at 30.
  EXPECT_EQ(at,
            (std::vector<std::pair<int, int>>{
                {FaxTop, FaxLeft + 39}, {FaxTop + 3, FaxLeft + 24}, {FaxTop + 6, FaxLeft + 30}}));
}

// Help for the field under the cursor, in the small window above or below it, from a help file
// whose topic n reads "Topic n".
class FieldHelpTest : public SetupTest {
 protected:
  // A line with a single dot ends each topic, and the text before the first dot is not counted as
  // one, so "Topic 0" has index 0. The file must be written before the index is loaded from it.
  void SetUp() override {
    SetupTest::SetUp();
    std::string source = "preamble\r\n.\r\n";
    for (int topic = 0; topic < 132; ++topic) {
      source += "Topic " + std::to_string(topic) + "\r\n.\r\n";
    }
    WriteBytes("HELP.FIL", source);
    LoadHelpIndex();
    ASSERT_GE(HelpIndex.count, 132);
  }
  void TearDown() override {
    HelpReset();
    SetupTest::TearDown();
  }
  TempDir dir;
};

TEST_F(FieldHelpTest, ARightClickShowsTheFieldsTopic) {
  std::string top_border, text;
  // The arguments are button, column and row. The second field starts at screen column 20, so
  // column 21 is inside it.
  HeadlessMouseClick(2, 1 + 20, 1);  // 8BITCONV on the packet screen
  Then([&] {
    top_border = Row(12);
    text = Row(13);
  });
  Key('x');  // ends the help
  Esc(4);
  SetupScreens();
  EXPECT_NE(top_border.find("\xC9"), std::string::npos) << top_border;
  // The blank after the number keeps "Topic 7" from matching Topic 70 to 79.
  EXPECT_NE(text.find("Topic 7 "), std::string::npos) << text;
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FieldHelpTest, AltHOnTheLowerRowsShowsTheHelpAbove) {
  std::string text;
  Scan(ScanDown, 7);
  Scan(ScanRight, 2);  // NAVSTN's list text
  Scan(0x23);          // Alt-H
  Then([&] { text = Row(1); });
  Key('x');
  Esc();
  FaxSetupScreen();
  // For a field this low the help text is expected in screen row 1, not in row 13 as for the top
  // row of the packet screen.
  EXPECT_NE(text.find("Topic 111 "), std::string::npos) << text;
}

}  // namespace
