// The file viewer on the headless screen: the status line, paging, the jump, the searches, the
// mouse targets, and files that are odd or change while they are shown.

#include "files/viewer.h"

#include <functional>
#include <string>

#include "pc/mouse.h"
#include "tests/files/files_fixture.h"
#include "ui/keys.h"

namespace {

// Runs ViewFile against small files written for each test and compares the rows of the screen with
// the lines expected there. Keys, clicks and looks are queued in order before the call, and the
// viewer takes them one after another until Esc or a click on ESC ends it. Row 0 is the status
// line and the text starts in row 1, so a 25-row screen shows 24 lines. Many files hold lines that
// name their own number, which lets the text of a row tell where the page stands. The last search
// and jump texts are globals that outlive one viewing.
std::string Numbered(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

// Resets the viewer before each test, so that a search or jump text from another test is not
// offered again.
class ViewerTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ViewerReset();
  }
  // Pushes the keys, a look at the screen, and Esc; then views name.
  int View(const char* name, const std::function<void()>& keys, const std::function<void()>& look) {
    // The order matters: the look must come after the keys it judges and before the Esc that takes
    // the page away. Looks needed in between are pushed by keys itself.
    keys();
    HeadlessPushAction(look);
    HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
    int result = ViewFile(name);
    EXPECT_EQ(HeadlessPending(), 0u);
    return result;
  }
  static std::string Row(int row) { return ScreenTrimmed(row, 0, 80); }
  // Eleven characters from column 7, just after "Line #:": the number, the gap and "File:".
  // Including "File:" shows that a number of five digits does not push the rest along, as in
  // "12322 File:".
  static std::string Number() { return ScreenChars(0, 7, 11); }
};

void Scan(uint8_t scan) {
  HeadlessPushScan(scan);
}

TEST_F(ViewerTest, StatusLineAndFirstPage) {
  WriteFileBytes("notes.txt", Numbered(100));
  std::vector<VideoCell> before(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
  EXPECT_EQ(View(
                "notes.txt", [] {},
                [] {
                  EXPECT_EQ(ScreenChars(0, 0, 80),
                            "Line #:0001  File:notes.txt     Home End PgUp PgDn \x18 \x19"
                            " F3:Search F1:Jump ESC    ");
                  EXPECT_EQ(VideoPage().cells[0][0].attr, Colour(SlotBrowseStatus));
                  EXPECT_EQ(Row(1), "line 1");
                  EXPECT_EQ(Row(24), "line 24");
                  EXPECT_EQ(VideoPage().cells[1][0].attr, Colour(SlotBrowseText));
                }),
            ViewShown);
  // The whole page of 25 x 80 cells is compared, attributes as well as characters, so a colour
  // left behind would also fail.
  std::vector<VideoCell> after(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
  EXPECT_TRUE(before == after) << "leaving gives the screen back";
}

TEST_F(ViewerTest, NameWithoutItsDirectoryCutToThirteen) {
  fs::create_directory("sub");
  WriteFileBytes("sub/a-rather-long-name.log", "x\n");
  // "a-rather-long" has 13 characters. The look takes 5 for "File:", these 13 and the blank after
  // them, so a fourteenth letter would show.
  View(
      "sub/a-rather-long-name.log", [] {},
      [] { EXPECT_EQ(ScreenChars(0, 13, 19), "File:a-rather-long "); });
}

TEST_F(ViewerTest, PagingKeys) {
  WriteFileBytes("n.txt", Numbered(100));
  struct Case {
    std::vector<uint8_t> keys;
    const char* first_row;
    const char* number;
  };
  // A page is 24 lines, and the last top line is 100 - 24 + 1 = 77. Four PgDn go 25, 49, 73 and
  // then 97, which is pulled back to 77. PgUp from there gives 77 - 24 = 53.
  const Case cases[] = {
      {{ScanPgDn}, "line 25", "0025  File:"},
      {{ScanPgDn, ScanPgDn, ScanPgDn, ScanPgDn}, "line 77", "0077  File:"},  // pulled back
      {{ScanEnd}, "line 77", "0077  File:"},
      {{ScanEnd, ScanDown}, "line 77", "0077  File:"},
      {{ScanEnd, ScanUp}, "line 76", "0076  File:"},
      {{ScanEnd, ScanPgUp}, "line 53", "0053  File:"},
      {{ScanEnd, ScanHome}, "line 1", "0001  File:"},
      {{ScanUp, ScanPgUp}, "line 1", "0001  File:"},
      {{ScanDown, ScanDown}, "line 3", "0003  File:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_row);
    View(
        "n.txt",
        [&] {
          for (uint8_t key : c.keys) Scan(key);
        },
        [&] {
          EXPECT_EQ(Row(1), c.first_row);
          EXPECT_EQ(Number(), c.number);
        });
  }
  View(
      "n.txt", [] { Scan(ScanEnd); }, [] { EXPECT_EQ(Row(24), "line 100"); });
}

TEST_F(ViewerTest, FewerLinesThanTheWindowAlwaysShowFromTheFirst) {
  WriteFileBytes("short.txt", Numbered(5));
  // Each key is pressed twice, so a top line that crept along unseen at the first press would show
  // at the second.
  for (uint8_t key : {ScanPgDn, ScanEnd, ScanDown, ScanUp}) {
    View(
        "short.txt",
        [&] {
          Scan(key);
          Scan(key);
        },
        [] {
          EXPECT_EQ(Row(1), "line 1");
          EXPECT_EQ(Row(5), "line 5");
          EXPECT_EQ(Row(6), "");
          EXPECT_EQ(Number(), "0001  File:");
        });
  }
}

TEST_F(ViewerTest, EmptyFileShowsABlankPageAtLineOne) {
  WriteFileBytes("empty", "");
  // With no lines at all, End and PgDn have nowhere to go; the number stays 1 and does not fall to
  // 0 or below.
  View(
      "empty",
      [] {
        Scan(ScanEnd);
        Scan(ScanPgDn);
      },
      [] {
        EXPECT_EQ(Number(), "0001  File:");
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
      });
}

TEST_F(ViewerTest, LongLinesTabsAndControlBytes) {
  // Lines are cut at 80 characters. The 80 a's leave their line end to a row of its own, and the
  // 200 b's fill rows of 80, 80 and 40.
  WriteFileBytes("wide.txt", std::string(80, 'a') + "\r\n" + std::string(200, 'b') + "\n" +
                                 "x\ty\x01z\r\n" + "last without end");
  View(
      "wide.txt", [] {},
      [] {
        EXPECT_EQ(ScreenChars(1, 0, 80), std::string(80, 'a'));
        EXPECT_EQ(Row(2), "");  // the line end of the 80 characters, alone
        EXPECT_EQ(Row(3), std::string(80, 'b'));
        EXPECT_EQ(Row(4), std::string(80, 'b'));
        EXPECT_EQ(Row(5), std::string(40, 'b'));
        EXPECT_EQ(Row(6), "x\ty\x01z");  // one cell each, as their code page 437 characters
        EXPECT_EQ(Row(7), "last without end");
        EXPECT_EQ(Row(8), "");
      });
}

TEST_F(ViewerTest, JumpToALineNumber) {
  WriteFileBytes("n.txt", Numbered(100));
  struct Case {
    const char* typed;
    const char* first_row;
  };
  // Numbers below 1 go to the first line, and 999 goes to 77, the last top line of 100. Reading
  // stops at the first character that is not a digit, so "12abc" is 12.
  const Case cases[] = {
      {"50\r", "line 50"},  {"0\r", "line 1"},      {"-3\r", "line 1"},
      {"999\r", "line 77"}, {"12abc\r", "line 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    View(
        "n.txt",
        [&] {
          Scan(ScanF1);
          HeadlessPushAction(
              [] { EXPECT_NE(HeadlessScreenText().find(" Enter Line # "), std::string::npos); });
          HeadlessPushKeys(c.typed);  // typing overwrites the "1" offered
        },
        [&] { EXPECT_EQ(Row(1), c.first_row); });
  }
  // Esc at the prompt: no jump, and the text is kept for next time.
  std::snprintf(ViewLineText, sizeof ViewLineText, "40");
  View(
      "n.txt",
      [] {
        Scan(ScanF1);
        HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
      },
      [] { EXPECT_EQ(Row(1), "line 1"); });
  View(
      "n.txt",
      [] {
        Scan(ScanF1);
        HeadlessPushKeys("\r");
      },
      [] { EXPECT_EQ(Row(1), "line 40"); });
}

// Chooses an item of the search menu (0 string, 1 next, 2 back) from the item chosen last. What
// comes after it in the script waits until the choice has been carried out and the program waits
// again.
void SearchMenu(int from, int item) {
  // The menu opens on the item chosen last, so from must be the item of the call before; a wrong
  // value would pick another item. Only one of the two loops runs.
  Scan(ScanF3);
  for (int i = from; i < item; ++i) Scan(ScanDown);
  for (int i = item; i < from; ++i) Scan(ScanUp);
  HeadlessPushKeys("\r");
  HeadlessPushDelay(1);
}

TEST_F(ViewerTest, SearchForwardAndNoMatch) {
  WriteFileBytes("n.txt", Numbered(100));
  std::snprintf(ViewSearchText, sizeof ViewSearchText, "line 9");
  View(
      "n.txt",
      [] {
        SearchMenu(0, 1);  // line 9 is the ninth line
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 9"); });
        SearchMenu(1, 1);  // then line 90, on the last page
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 77"); });
        SearchMenu(1, 0);
        HeadlessPushKeys(std::string(20, '\x7F') + "nowhere\r");
        SearchMenu(0, 1);
        HeadlessPushAction([] {
          std::string screen = HeadlessScreenText();
          EXPECT_NE(screen.find("No Match Found !"), std::string::npos) << screen;
        });
        HeadlessPushKeys("x");
      },
      [] { EXPECT_EQ(Row(1), "line 77") << "the page stays"; });
  EXPECT_STREQ(ViewSearchText, "nowhere") << "kept for the next viewing";
}

TEST_F(ViewerTest, SearchBackNearTheTop) {
  WriteFileBytes("s.txt", "alpha\nbeta\ngamma\ndelta\n");
  std::snprintf(ViewSearchText, sizeof ViewSearchText, "alpha");
  // The second line at the top: no search, so no box.
  View(
      "s.txt",
      [] {
        Scan(ScanDown);
        SearchMenu(0, 2);
      },
      [] {
        EXPECT_EQ(HeadlessScreenText().find("No Match"), std::string::npos);
        EXPECT_EQ(Row(1), "alpha") << "a short file shows from its first line";
      });
  // A long file with the third line at the top searches lines 2 and 1.
  std::string text = "alpha\nbeta\ngamma\n" + Numbered(50);
  WriteFileBytes("s.txt", text);
  View(
      "s.txt",
      [] {
        Scan(ScanDown);
        Scan(ScanDown);
        SearchMenu(0, 2);
      },
      [] {
        EXPECT_EQ(Row(1), "alpha");
        EXPECT_EQ(HeadlessScreenText().find("No Match"), std::string::npos);
      });
  // From the last page back: the nearest line above the top that holds the string.
  std::snprintf(ViewSearchText, sizeof ViewSearchText, "line 1");
  View(
      "s.txt",
      [] {
        Scan(ScanEnd);
        SearchMenu(0, 2);
      },
      [] { EXPECT_EQ(Row(1), "line 19"); });
}

TEST_F(ViewerTest, StringAcrossTwoPiecesOfALongLineIsNotFound) {
  // The cut after 80 characters falls inside the string: 78 a's and "XY" in one piece, "ZW" in the
  // next. Each piece is searched by itself, so neither holds "XYZW".
  WriteFileBytes("w.txt", std::string(78, 'a') + "XYZW" + "\n" + Numbered(40));
  std::snprintf(ViewSearchText, sizeof ViewSearchText, "XYZW");
  View(
      "w.txt",
      [] {
        Scan(ScanEnd);
        SearchMenu(0, 2);
        HeadlessPushAction(
            [] { EXPECT_NE(HeadlessScreenText().find("No Match Found !"), std::string::npos); });
        HeadlessPushKeys("x");
      },
      [] {});
}

TEST_F(ViewerTest, MouseTargetsOfTheStatusLine) {
  WriteFileBytes("n.txt", Numbered(100));
  View(
      "n.txt",
      [] {
        HeadlessMouseClick(MouseButtonLeft, 47, 0);  // PgDn
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 25"); });
        HeadlessMouseClick(MouseButtonLeft, 38, 0);  // End
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 77"); });
        HeadlessMouseClick(MouseButtonLeft, 51, 0);  // up arrow
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 76"); });
        HeadlessMouseClick(MouseButtonLeft, 10, 5);   // in the text: nothing
        HeadlessMouseClick(MouseButtonRight, 33, 0);  // not the left button: nothing
        HeadlessPushAction([] { EXPECT_EQ(Row(1), "line 76"); });
        HeadlessMouseClick(MouseButtonLeft, 33, 0);  // Home
      },
      [] { EXPECT_EQ(Row(1), "line 1"); });
  // A click on ESC leaves.
  HeadlessMouseClick(MouseButtonLeft, 74, 0);
  EXPECT_EQ(ViewFile("n.txt"), ViewShown);
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(ViewerTest, FilesThatCannotBeShown) {
  fs::create_directory("adir");
  EXPECT_EQ(ViewFile("missing.txt"), ViewCannotOpen);
  // A directory needs a check of its own, because on Linux fopen can open one for reading and only
  // the read fails.
  EXPECT_EQ(ViewFile("adir"), ViewCannotOpen);
  EXPECT_EQ(ViewFile(""), ViewCannotOpen);
  WriteFileBytes("secret", "x\n");
  fs::permissions("secret", fs::perms::none);
  // A user such as root can read the file in spite of its permissions, so the result is checked
  // only where opening it really fails.
  if (!std::ifstream("secret")) {
    EXPECT_EQ(ViewFile("secret"), ViewCannotOpen);
  }
  EXPECT_EQ(WinCount(), 1);
}

TEST_F(ViewerTest, BinaryAndLineEndlessFiles) {
  std::string binary;
  // As 37 is odd, each run of 256 bytes holds every byte value once, among them NUL, CR, LF and
  // Ctrl-Z. The test asks only that the viewer takes all its keys and returns.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 37) % 256);
  WriteFileBytes("bin", binary);
  View(
      "bin",
      [] {
        Scan(ScanEnd);
        Scan(ScanPgUp);
        Scan(ScanDown);
      },
      [] {});
  WriteFileBytes("flat", std::string(3 << 20, 'q'));  // no line end at all, three blocks long
  View(
      "flat", [] { Scan(ScanEnd); },
      [] {
        EXPECT_EQ(Row(24), std::string(48, 'q')) << "3 MB is 39321 lines of 80 and one of 48";
        // 39321 whole lines and the short one make 39322, and 39322 - 23 = 39299 is the line at
        // the top.
        EXPECT_EQ(Number(), "39299 File:");
      });
}

// End shows the last page from the end of the file at once; its line number comes when the index,
// which goes on while the viewer waits for keys, has got there.
TEST_F(ViewerTest, FileLongerThan8191LinesIsShownWhole) {
  // The division gives 12345 lines. With 24 rows shown, the last page starts at 12345 - 23 =
  // 12322.
  WriteFileBytes("capture.log", Numbered(1234567 / 100));
  View(
      "capture.log",
      [] {
        Scan(ScanEnd);
        HeadlessPushAction([] {
          EXPECT_EQ(Row(24), "line 12345");
          EXPECT_EQ(Row(1), "line 12322");
          EXPECT_EQ(Number(), "----  File:");
        });
        // The pause lets the viewer wait for a key, and the index catches up during that wait; the
        // look after it finds the number in place of the dashes.
        HeadlessPushDelay(1);
      },
      [] {
        EXPECT_EQ(Row(24), "line 12345");
        EXPECT_EQ(Number(), "12322 File:");
      });
  // Any other key first takes the same page up from the index.
  View(
      "capture.log",
      [] {
        Scan(ScanEnd);
        // No pause is pushed between End and Up, so an exact 12321 shows that the key does not
        // work from an unfinished index.
        Scan(ScanUp);
      },
      [] {
        EXPECT_EQ(Row(1), "line 12321");
        EXPECT_EQ(Number(), "12321 File:");
      });
}

TEST_F(ViewerTest, FileThatShrinksOrGoesWhileShown) {
  WriteFileBytes("moving.txt", Numbered(100));
  View(
      "moving.txt",
      [] {
        // The file is cut to two lines while the viewer still knows a hundred, so PgDn leads to a
        // place that no longer exists.
        HeadlessPushAction([] { WriteFileBytes("moving.txt", "line 1\r\nline 2\r\n"); });
        Scan(ScanPgDn);
        HeadlessPushAction(
            [] { EXPECT_EQ(Row(1), "") << "what is no longer there reads as the end"; });
        Scan(ScanHome);
        HeadlessPushAction([] { EXPECT_EQ(Row(2), "line 2"); });
        HeadlessPushAction([] { fs::remove("moving.txt"); });
        Scan(ScanEnd);
        Scan(ScanHome);
      },
      [] { EXPECT_EQ(Row(1), "line 1"); });
}

TEST_F(ViewerTest, GrowingFileShowsItsNewEnd) {
  WriteFileBytes("pk.log", Numbered(30));
  View(
      "pk.log",
      [] {
        Scan(ScanEnd);
        HeadlessPushAction([] {
          EXPECT_EQ(Row(24), "line 30");
          // The stream is closed when the look ends, so the two new lines are in the file before
          // the next End is read.
          std::ofstream more("pk.log", std::ios::binary | std::ios::app);
          more << "line 31\r\nline 32\r\n";
        });
        Scan(ScanEnd);
      },
      [] { EXPECT_EQ(Row(24), "line 32"); });
}

TEST_F(ViewerTest, FortyThreeLineScreenShowsFortyTwoRows) {
  WinCloseAll();
  ScreenInit(0x07, true);
  ASSERT_EQ(VideoPage().rows, 43);
  WriteFileBytes("n.txt", Numbered(100));
  View(
      "n.txt", [] { Scan(ScanPgDn); },
      [] {
        EXPECT_EQ(Row(1), "line 43");
        EXPECT_EQ(Row(42), "line 84");
      });
}

}  // namespace
