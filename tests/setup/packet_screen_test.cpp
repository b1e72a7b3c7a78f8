// The packet setup screen against the simulated controller: what it shows, how the cursor moves,
// and what each kind of field does with a key, on the controller and in the program's table.
#include <cstring>

#include "link/errors.h"
#include "setup/screens.h"
#include "tests/setup/setup_fixture.h"

namespace {

// The packet screen's interior starts at screen (1, 1).
constexpr int Top = 1, Left = 1;

// A test first queues its whole script of keys and looks, then calls Run(); nothing queued acts
// until the screens read it. Strings captured by reference in Then() are therefore filled only
// once Run() has returned.
class PacketScreenTest : public SetupTest {
 protected:
  // The cursor to a field: row of the screen's grid, field 0 to 3 from the left.
  static void GoTo(int row, int field) {
    // The moves are relative, so this works only from the first field, where the screen opens.
    // Going down before going right keeps the cursor in the first column on the way.
    Scan(ScanDown, row);
    Scan(ScanRight, field);
  }
  // Runs the chain with the script pushed so far, leaving all four screens.
  static void Run() {
    Esc(4);
    SetupScreens();
  }
};

TEST_F(PacketScreenTest, ShowsEveryFieldInItsPlace) {
  std::string title, footer, first, timers, mfilter, mycall_row;
  Then([&] {
    title = Row(0);
    footer = Row(17);
    first = Cells(Top, Left, 76);
    mycall_row = Cells(Top + 9, Left, 76);
    timers = Cells(Top + 14, Left, 76);
    mfilter = Cells(Top + 15, Left, 30);
  });
  Run();
  EXPECT_NE(title.find(" Packet Setup Screen \xCD\xCD Alt-H:Help "), std::string::npos) << title;
  EXPECT_EQ(footer.substr(33, 13), " ESC to Exit ");
  // Four fields of 19 cells make the 76 cells compared. A name takes 9 cells and its value
  // follows, which is why values start at columns 9, 28, 47 and 66.
  EXPECT_EQ(
      first,
      Fields({{"3RDPARTY", "OFF"}, {"8BITCONV", "ON "}, {"ACKPRIOR", "OFF"}, {"AUDELAY", "000"}},
             19)
          .substr(0, 76));
  EXPECT_EQ(
      mycall_row,
      Fields({{"MYA", ""}, {"MYC", ""}, {"PACLEN", "128"}, {"PASSALL", "OFF"}}, 19).substr(0, 76));
  // Here the value sits inside the name's brackets: "BEACON  [" is nine characters long, so the
  // value still starts at column 9 and Fields() gets an empty value.
  EXPECT_EQ(timers, Fields({{"BEACON  [EVERY]", ""},
                            {"Interval[000]", ""},
                            {"PACTIME [AFTER]", ""},
                            {"Interval[010]", ""}},
                           19)
                        .substr(0, 76));
  EXPECT_EQ(mfilter, "MFILTER [07][13][00][00]      ");
}

// Where the cursor stands after keys, as (row, column) inside the window.
struct Move {
  const char* name;
  std::vector<uint8_t> keys;
  int row;
  int col;
};

TEST_F(PacketScreenTest, CursorKeysMoveFromFieldToField) {
  // Expected columns are 9 + 19 * field, so the fourth field gives 66. The MFILTER bytes stand
  // four apart instead, at 9 + 4 * byte: 9, 13, 17 and 21. Rows 14 and 13 are reached by going up
  // from row 15, where Page Down lands.
  const Move moves[] = {
      {"start", {}, 0, 9},
      {"right", {ScanRight}, 0, 28},
      {"right past the last field", {ScanRight, ScanRight, ScanRight, ScanRight, ScanRight}, 0, 66},
      {"end", {ScanEnd}, 0, 66},
      {"left at the first", {ScanLeft}, 0, 9},
      {"up at the top", {ScanUp}, 0, 9},
      {"row 13 has two fields", {ScanPgDn, ScanUp, ScanUp, ScanEnd}, 13, 28},
      {"page down to MFILTER", {ScanPgDn}, 15, 9},
      {"MFILTER bytes", {ScanPgDn, ScanRight, ScanRight}, 15, 17},
      {"MFILTER last byte", {ScanPgDn, ScanEnd}, 15, 21},
      {"MFILTER left", {ScanPgDn, ScanEnd, ScanLeft}, 15, 17},
      {"timers row", {ScanPgDn, ScanUp, ScanRight, ScanRight, ScanRight}, 14, 66},
      {"page up", {ScanPgDn, ScanPgUp, ScanHome}, 0, 9},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    Fresh();
    for (uint8_t scan : m.keys) Scan(scan);
    std::pair<int, int> at;
    Then([&] { at = Cursor(); });
    Run();
    EXPECT_EQ(at, std::make_pair(Top + m.row, Left + m.col));
  }
}

TEST_F(PacketScreenTest, EnterStepsASwitchOnTheControllerAndInTheTable) {
  std::string shown;
  Key(KeyEnter);
  Then([&] { shown = Cells(Top, Left + 9, 3); });
  Run();
  // The table keeps the switch as its display text, blank-padded to three characters, while the
  // command carries only Y or N.
  EXPECT_STREQ(PacketValues[0], "ON ");
  EXPECT_EQ(shown, "ON ");
  EXPECT_EQ(Sent("3R"), std::vector<std::string>{"3RY"});
  EXPECT_EQ(Sim("3R"), "Y");
}

// A number typed into a decimal field: what the table holds, what went out, what the controller
// holds.
struct NumberCase {
  // In the rows used here, place is row * 4 + field: PACLEN at row 9, field 2 is 38. Row 13 has
  // just two fields, so from row 14 on the places come two earlier: 14 * 4 - 2 = 54 is the beacon
  // mode.
  const char* name;
  int row, field, place;
  const char* keys;
  const char* value;
  const char* sent;
  const char* mnemonic;
  const char* controller;
};

TEST_F(PacketScreenTest, DigitsOpenTheNumberEntry) {
  // The first digit both opens the entry and counts as typed. Values are zero-filled to the
  // field's width, 7 giving 007 for PACLEN but 07 for FRACK, while the controller reports them
  // without the zeros. The x after an out-of-range number dismisses the box, and a command still
  // goes out afterwards.
  const NumberCase cases[] = {
      {"PACLEN", 9, 2, 38, "7\r", "007", "PL007", "PL", "7"},
      {"over the maximum", 9, 2, 38, "300\rx", "128", "PL128", "PL", "128"},
      {"below FRACK's minimum", 4, 3, 19, "0\rx", "03", "FR03", "FR", "3"},
      {"FRACK", 4, 3, 19, "7\r", "07", "FR07", "FR", "7"},
      {"MAXFRAME", 6, 2, 26, "5\r", "5", "MX5", "MX", "5"},
      {"Escape sends it again", 9, 2, 38, "2\x1b", "128", "PL128", "PL", "128"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    GoTo(c.row, c.field);
    Keys(c.keys);
    Run();
    EXPECT_STREQ(PacketValues[c.place], c.value);
    // Comparing the whole list also catches a command sent twice.
    EXPECT_EQ(Sent(c.mnemonic), std::vector<std::string>{c.sent});
    EXPECT_EQ(Sim(c.mnemonic), c.controller);
  }
}

TEST_F(PacketScreenTest, EnterOrALetterOnANumberDoesNothing) {
  GoTo(9, 2);  // PACLEN
  Key(KeyEnter);
  Keys("x");
  Run();
  EXPECT_STREQ(PacketValues[38], "128");
  EXPECT_TRUE(Sent("PL").empty());
}

TEST_F(PacketScreenTest, TheBeaconModeAndItsInterval) {
  GoTo(14, 0);
  Key(KeyEnter);
  Scan(ScanRight);
  Keys("30\r");
  Run();
  EXPECT_STREQ(PacketValues[54], "AFTER");
  EXPECT_STREQ(PacketValues[55], "030");
  // Mode and interval share one command, so changing either sends both: A for AFTER with the old
  // 000, then A with 030.
  EXPECT_EQ(Sent("BE"), (std::vector<std::string>{"BEA 000", "BEA 030"}));
  EXPECT_EQ(Sim("BE"), "AFTER 30");
}

TEST_F(PacketScreenTest, AnMfilterByteSendsAllFour) {
  Scan(ScanPgDn);
  Scan(ScanRight);
  Keys("1f\r");
  Scan(ScanLeft);
  Key(KeyEnter);  // the first byte: the entry ends at once and MFILTER goes out unchanged
  Run();
  // MFILTER's bytes start at place 58, so the second is 59. The table holds bare upper-case hex
  // digits; the $ signs are added only in the command.
  EXPECT_STREQ(PacketValues[59], "1F");
  EXPECT_EQ(Sent("MI"), (std::vector<std::string>{"MI$07,$1F,$00,$00", "MI$07,$1F,$00,$00"}));
  EXPECT_EQ(Sim("MI"), "$07,$1F,$00,$00");
}

// Unlike a number field, a call field opens on Enter. The six characters of the call are filled to
// nine with blanks, which also go out on the line, and the controller stores the call without
// them. Confirming the unchanged call sends it a second time, hence two equal commands.
TEST_F(PacketScreenTest, ACallOnMycIsUpperCasedAndPadded) {
  std::string shown;
  GoTo(9, 1);
  Keys("w1aw-5\r");
  Then([&] { shown = Cells(Top + 9, Left + 28, 9); });
  Key(KeyEnter);  // opens the entry again; Enter at once keeps the call
  Key(KeyEnter);
  Run();
  EXPECT_STREQ(PacketValues[37], "W1AW-5   ");
  EXPECT_EQ(shown, "W1AW-5   ");
  EXPECT_EQ(Sent("ML"), (std::vector<std::string>{"MLW1AW-5   ", "MLW1AW-5   "}));
  EXPECT_EQ(Sim("ML"), "W1AW-5");
}

TEST_F(PacketScreenTest, FramingBytesTypedIntoACallNeverReachTheLine) {
  GoTo(9, 0);  // MYA
  // The literal is in pieces because a hex escape swallows any hex digits after it: "\x01"
  // directly followed by 1, or "\x17" by ab, would be read as one longer escape.
  Keys(std::string("k\x01") + "1\x17" + "ab\r");
  Run();
  EXPECT_STREQ(PacketValues[36], "K1AB     ");
  EXPECT_EQ(Sent("MA"), std::vector<std::string>{"MAK1AB     "});
  EXPECT_EQ(Sim("MA"), "K1AB");
}

TEST_F(PacketScreenTest, TypingPastAFieldNeverOverrunsIt) {
  GoTo(9, 0);              // MYA, nine characters; PACLEN two fields on
  Keys("kb1abc-15xyz\r");  // the field is full after nine
  Scan(ScanRight, 2);
  Keys("9999\r");
  Keys("x");  // 999 is over the maximum: the box that says so
  Run();
  EXPECT_STREQ(PacketValues[36], "KB1ABC-15");
  // MYC is the next table entry after MYA, so a tenth character written past MYA would show up
  // here.
  EXPECT_STREQ(PacketValues[37], "         ");
  EXPECT_STREQ(PacketValues[38], "128");
  EXPECT_EQ(Sent("MA"), std::vector<std::string>{"MAKB1ABC-15"});
  EXPECT_EQ(Sent("PL"), std::vector<std::string>{"PL128"});
  EXPECT_EQ(Sim("MA"), "KB1ABC-15");
}

// The typed call is stored whether or not the controller accepts it, so after a refusal the table
// and the controller differ.
TEST_F(PacketScreenTest, ARefusedCallShowsTheControllersErrorAndStaysInTheTable) {
  std::string box;
  GoTo(9, 1);
  Keys("w1aw-99\r");  // no SSID above 15
  Then([&] { box = Row(8); });
  Key('x');  // dismisses the box
  Run();
  EXPECT_NE(box.find(ErrorText(6)), std::string::npos) << box;
  EXPECT_STREQ(PacketValues[37], "W1AW-99  ");
  EXPECT_EQ(Sim("ML"), "PK232") << "the controller keeps the call it had";
}

TEST_F(PacketScreenTest, ARefusedNumberShowsTwoBoxesTheSecondNamedAfterTheParameter) {
  std::string first_title, second_title;
  // 64 is a valid length, so the number entry accepts it and the error comes from the simulated
  // controller alone.
  Refuse("PL", 5);
  GoTo(9, 2);
  Keys("64\r");
  // Each look is queued before the key that dismisses its box; the other way round it would read
  // the row after the box had gone.
  Then([&] { first_title = Row(7); });
  Key('x');
  Then([&] { second_title = Row(7); });
  Key('x');
  Run();
  EXPECT_NE(first_title.find(" Error "), std::string::npos) << first_title;
  EXPECT_NE(second_title.find("PACLEN"), std::string::npos) << second_title;
  EXPECT_STREQ(PacketValues[38], "064");
}

TEST_F(PacketScreenTest, ALeftClickActsAsEnterAndTheFooterLeaves) {
  std::string next_title;
  // Left + 30 is window column 30, inside the second field's cells 19 to 37. The click steps the
  // switch from its starting ON to OFF.
  HeadlessMouseClick(1, Left + 30, Top);  // 8BITCONV
  HeadlessMouseClick(1, 40, Top + 16);    // the footer
  Then([&] { next_title = Row(8); });
  // Three Escapes rather than Run(), because the footer click has already left the first of the
  // four screens.
  Esc(3);
  SetupScreens();
  EXPECT_STREQ(PacketValues[1], "OFF");
  EXPECT_EQ(Sim("8B"), "N");
  EXPECT_NE(next_title.find("AMTOR/BAUDOT/ASCII/MORSE Setup Screen"), std::string::npos);
}

TEST_F(PacketScreenTest, EscapeRunsTheOtherScreensInTurn) {
  std::vector<std::string> seen;
  // All four titles are tried at each look, so a screen still visible behind the next one would
  // add an extra entry and fail the comparison.
  auto look = [&] {
    for (const char* title : {"Packet Setup", "AMTOR/BAUDOT", "FAX/NAVTEX", "Message Setup"}) {
      if (Shows(title)) seen.push_back(title);
    }
  };
  Then(look);
  Esc();
  Then(look);
  Esc();
  Then(look);
  Esc();
  Then(look);
  Esc();
  SetupScreens();
  EXPECT_EQ(seen, (std::vector<std::string>{"Packet Setup", "AMTOR/BAUDOT", "FAX/NAVTEX",
                                            "Message Setup"}));
  // One window remains once the chain has closed its own, and no pending input means that the four
  // Escapes were all consumed.
  EXPECT_EQ(WinCount(), 1);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
