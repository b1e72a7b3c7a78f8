// Opening and closing windows: what is saved and restored, the border, titles and footers, the
// window list and its limits.

#include <climits>
#include <cstring>

#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace {

struct WindowCase {
  const char* name;
  int top, left, height, width, bordered;
  // Both are in bytes, two to a cell. A bordered window saves from one row up and one column left,
  // and two columns more: top 5, left 10, width 20 give (4 * 80 + 9) * 2 and 22 * 2 = 44. At row 0
  // or column 0 the start stays on the page while the size still counts the border, and a window
  // past the right edge keeps its full row size.
  int save_offset, save_row_bytes;
};

// Windows in the middle of the screen and at its edges, bordered and plain.
const WindowCase WindowCases[] = {
    {"plain middle", 5, 10, 4, 20, 0, (5 * 80 + 10) * 2, 40},
    {"bordered middle", 5, 10, 4, 20, 1, (4 * 80 + 9) * 2, 44},
    {"bordered top edge", 0, 10, 4, 20, 1, (0 * 80 + 9) * 2, 44},
    {"bordered left edge", 5, 0, 4, 20, 1, (4 * 80 + 0) * 2, 44},
    {"bordered top left corner", 0, 0, 3, 6, 1, 0, 16},
    {"bordered bottom right", 20, 60, 4, 19, 1, (19 * 80 + 59) * 2, 42},
    {"whole screen", 0, 0, 25, 80, 0, 0, 160},
    {"past the right edge", 10, 70, 3, 15, 0, (10 * 80 + 70) * 2, 30},
    {"past the bottom", 22, 10, 6, 10, 1, (21 * 80 + 9) * 2, 24},
};

TEST_F(UiTest, OpenAndCloseRestoreEveryCellAndAttribute) {
  for (const WindowCase& c : WindowCases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    std::vector<VideoCell> before = Snapshot();
    TextWindow* w = WinOpen(c.top, c.left, c.height, c.width, c.bordered, 0x4E, 0x1F);
    EXPECT_EQ(w->save_offset, c.save_offset);
    EXPECT_EQ(w->save_row_bytes, c.save_row_bytes);
    // The text wraps and moves to new rows, so a write outside the saved rectangle would be left
    // behind after closing.
    WinPuts(w, "Some text that runs on for longer than the window is wide\r\n\tand more");
    WinTitle(w, "T");
    // Makes sure that something was drawn, as otherwise the comparison after closing would prove
    // nothing.
    EXPECT_NE(Snapshot(), before);
    WinClose(w);
    ExpectPageEquals(before);
  }
}

// A bordered window in the top left corner saves height + 2 rows from row 0 and width + 2 columns
// from column 0: the row and column beyond the interior's neighbours come back, the next ones do
// not.
TEST_F(UiTest, BorderedWindowAtTopLeftSavesShiftedRectangle) {
  FillPattern();
  std::vector<VideoCell> before = Snapshot();
  // Saves rows 0 to 4 and columns 0 to 9, so the marks in row 5 and column 10 are the first ones
  // outside.
  TextWindow* w = WinOpen(0, 0, 3, 8, 1, 0x4E, 0x1F);
  const VideoCell mark{'x', 1};
  for (int r : {3, 4, 5}) CellAt(r, 5) = mark;
  for (int c : {8, 9, 10}) CellAt(2, c) = mark;
  WinClose(w);
  EXPECT_EQ(CellAt(3, 5), before[3 * 80 + 5]);
  EXPECT_EQ(CellAt(4, 5), before[4 * 80 + 5]);
  EXPECT_EQ(CellAt(5, 5), mark);
  EXPECT_EQ(CellAt(2, 8), before[2 * 80 + 8]);
  EXPECT_EQ(CellAt(2, 9), before[2 * 80 + 9]);
  EXPECT_EQ(CellAt(2, 10), mark);
}

TEST_F(UiTest, BorderRingIsDrawnOnlyWhenItFits) {
  TextWindow* w = WinOpen(5, 10, 2, 4, 1, 0x4E, 0x1F);
  EXPECT_EQ(Chars(4, 9, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Chars(5, 9, 6), "\xBA    \xBA");
  EXPECT_EQ(Chars(6, 9, 6), "\xBA    \xBA");
  EXPECT_EQ(Chars(7, 9, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_TRUE(AllAttr(4, 9, 6, 0x4E));
  EXPECT_TRUE(AllAttr(5, 10, 4, 0x1F));
  // Opening puts the cursor on the first interior cell, not on the border.
  EXPECT_EQ(VideoPage().cursor_row, 5);
  EXPECT_EQ(VideoPage().cursor_col, 10);
  WinClose(w);

  struct Edge {
    // Each entry pushes one side of the ring off the page: top at row -1, left at column -1,
    // bottom at row 25, right at column 80. One missing side is enough for no border at all to be
    // drawn.
    int top, left, height, width;
  } edges[] = {{0, 10, 2, 4}, {5, 0, 2, 4}, {23, 10, 2, 4}, {5, 70, 2, 10}};
  for (const Edge& e : edges) {
    FillPattern();
    std::vector<VideoCell> before = Snapshot();
    w = WinOpen(e.top, e.left, e.height, e.width, 1, 0x4E, 0x1F);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        bool interior = r >= e.top && r < e.top + e.height && c >= e.left && c < e.left + e.width;
        if (!interior) {
          // An ASSERT ends the test at the first wrong cell instead of reporting up to 2000 of
          // them.
          ASSERT_EQ(CellAt(r, c), before[r * 80 + c]) << r << "," << c;
        }
      }
    WinClose(w);
  }
}

TEST_F(UiTest, TitleAndFooterAreCentredOnTheBorder) {
  TextWindow* w = WinOpen(5, 10, 3, 20, 1, 0x4E, 0x1F);
  WinGoto(w, 1, 3);
  WinTitle(w, " Menu ");      // 6 characters: from 10 + 7
  WinFooter(w, " Hit any ");  // 9 characters: from 10 + 5
  EXPECT_EQ(Chars(4, 17, 6), " Menu ");
  EXPECT_TRUE(AllAttr(4, 17, 6, 0x4E));
  EXPECT_EQ(Chars(8, 15, 9), " Hit any ");
  // Titles are written past the window's cursor: it stays at (5 + 1, 10 + 3), where WinGoto put
  // it.
  EXPECT_EQ(VideoPage().cursor_row, 6);
  EXPECT_EQ(VideoPage().cursor_col, 13);
  int row = 0, col = 0;
  WinWhere(w, &row, &col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 3);

  // An empty text, one of 21 characters in a width of 20 and a null pointer are all ignored; a
  // long title is not cut to fit.
  std::vector<VideoCell> before = Snapshot();
  WinTitle(w, "");
  WinTitle(w, "123456789012345678901");  // longer than the width
  WinFooter(w, "123456789012345678901");
  WinTitle(w, nullptr);
  ExpectPageEquals(before);
  WinTitle(w, "12345678901234567890");  // exactly the width
  EXPECT_EQ(Chars(4, 10, 20), "12345678901234567890");
  WinClose(w);

  TextWindow* plain = WinOpen(5, 10, 3, 20, 0, 0x4E, 0x1F);
  // A plain window owns no border row, so a title would overwrite cells that closing does not
  // restore.
  before = Snapshot();
  WinTitle(plain, " Menu ");
  WinFooter(plain, " Menu ");
  ExpectPageEquals(before);
  WinClose(plain);

  // On a bordered window whose ring did not fit there is no border row to write on.
  TextWindow* top = WinOpen(0, 10, 3, 20, 1, 0x4E, 0x1F);
  before = Snapshot();
  WinTitle(top, " Menu ");
  ExpectPageEquals(before);
  WinClose(top);
}

TEST_F(UiTest, ClosingRestoresCursorOfNewestWindow) {
  TextWindow* a = WinOpen(2, 2, 5, 20, 0, 7, 7);
  WinGoto(a, 3, 7);
  TextWindow* b = WinOpen(10, 30, 5, 20, 1, 7, 7);
  WinGoto(b, 1, 1);
  // The base window opened by the fixture counts as the first of the three.
  EXPECT_EQ(WinCount(), 3);
  WinClose(b);
  EXPECT_EQ(WinCount(), 2);
  // Window a remembers its own cursor (3, 7), which on the page is (2 + 3, 2 + 7).
  EXPECT_EQ(VideoPage().cursor_row, 5);
  EXPECT_EQ(VideoPage().cursor_col, 9);
  WinClose(a);
}

TEST_F(UiTest, ClosingLastWindowBringsBackStartRowsAndClearedScreen) {
  // Closes the base window opened by the fixture, so that ScreenInit starts from an empty list.
  WinCloseAll();
  EXPECT_EQ(WinCount(), 0);
  EXPECT_TRUE(ScreenInit(7, true));
  EXPECT_EQ(VideoPage().rows, 43);
  // Rows 30 to 34 exist only in the 43-row screen, so this window has to be gone before the page
  // returns to 25 rows.
  TextWindow* w = WinOpen(30, 5, 5, 30, 1, 0x4E, 0x1F);
  WinPuts(w, "on row thirty");
  WinGoto(w, 2, 4);
  WinCloseAll();
  EXPECT_EQ(WinCount(), 0);
  EXPECT_EQ(VideoPage().rows, 25);
  EXPECT_EQ(VideoPage().cursor_row, 0);
  EXPECT_EQ(VideoPage().cursor_col, 0);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(Chars(r, 0, 80), std::string(80, ' ')) << r;

  HeadlessSetMaxRows(25);
  // The result tells whether 43 rows are in use, not whether the call worked: the base window is
  // open all the same, and asking for 25 rows gives false too.
  EXPECT_FALSE(ScreenInit(7, true));
  EXPECT_EQ(VideoPage().rows, 25);
  EXPECT_EQ(WinCount(), 1);
  WinCloseAll();
  EXPECT_FALSE(ScreenInit(7, false));
}

// The base window saves the screen found at start and clears it; closing it puts that screen
// back, and the final clear then takes its attribute from the cell under the cursor.
TEST_F(UiTest, BaseWindowSavesTheStartScreen) {
  WinCloseAll();
  FillPattern();
  // Closing the last window leaves the cursor at (0, 0), so this cell decides the attribute of the
  // final clear.
  CellAt(0, 0) = VideoCell{'Q', 0x5A};
  ScreenInit(0x17, false);
  EXPECT_EQ(Chars(0, 0, 3), "   ");
  EXPECT_TRUE(AllAttr(0, 0, 80, 0x17));
  EXPECT_TRUE(AllAttr(24, 0, 80, 0x17));
  WinCloseAll();
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(Chars(r, 0, 80), std::string(80, ' ')) << r;
    EXPECT_TRUE(AllAttr(r, 0, 80, 0x5A)) << r;
  }
}

// The list holds 15 windows with the base window; one more still saves, writes and restores but
// is not listed, so nothing is written past the list and the cursor goes back to the 15th.
TEST_F(UiTest, SixteenthWindowWorksWithoutBeingListed) {
  FillPattern();
  std::vector<VideoCell> before = Snapshot();
  std::vector<TextWindow*> open;
  // Starts at 1 because the base window takes the first place. The windows overlap, and each has
  // its own text attribute, so cells restored from the wrong window can be told apart.
  for (int i = 1; i < WindowListSize; ++i) open.push_back(WinOpen(i, i, 3, 10, 1, 7, 0x10 + i));
  EXPECT_EQ(WinCount(), WindowListSize);
  WinGoto(open.back(), 1, 2);
  std::vector<VideoCell> with_fifteen = Snapshot();

  TextWindow* extra = WinOpen(15, 40, 3, 20, 1, 0x4E, 0x1F);
  // The count stays at the limit, though the window returned is a working one.
  EXPECT_EQ(WinCount(), WindowListSize);
  WinPuts(extra, "sixteenth");
  EXPECT_EQ(Chars(15, 40, 9), "sixteenth");
  WinClose(extra);
  ExpectPageEquals(with_fifteen);
  EXPECT_EQ(VideoPage().cursor_row, 15);  // the 15th window: (14, 14) plus its cursor (1, 2)
  EXPECT_EQ(VideoPage().cursor_col, 16);
  EXPECT_EQ(WinCount(), WindowListSize);

  // Newest first, since each window holds the cells that lay under it when it was opened; in
  // another order older cells would be put back over windows still open.
  for (auto it = open.rbegin(); it != open.rend(); ++it) WinClose(*it);
  EXPECT_EQ(WinCount(), 1);
  ExpectPageEquals(before);
}

TEST_F(UiTest, FailedAllocationEndsWith255AndItsMessage) {
  TextWindow* w = WinOpen(2, 2, 5, 60, 0, 7, 0x1F);
  WinGoto(w, 1, 4);
  int count = WinCount();
  try {
    // Two bytes a cell make about 2 * 10^18 bytes, far beyond int and beyond what can be
    // allocated, so the size has to be worked out in a wider type to reach the failure at all.
    WinOpen(0, 0, 1000000000, 1000000000, 0, 7, 7);
    ADD_FAILURE() << "WinOpen returned";
  } catch (const HeadlessExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  const char message[] = "Window Memory Allocation Error..Aborting\n\r";
  int n = static_cast<int>(std::strlen(message));
  // The message starts at the cursor of the newest window, (2 + 1, 2 + 4), in attribute 7 and not
  // in that window's 0x1F. Its line feed and carriage return are written as cells, so they count
  // in the length.
  EXPECT_EQ(Chars(3, 6, n), message);
  EXPECT_TRUE(AllAttr(3, 6, n, 7));
  // The window that failed must not have been entered in the list.
  EXPECT_EQ(WinCount(), count);
}

TEST_F(UiTest, GotoClampsIntoTheInterior) {
  TextWindow* w = WinOpen(5, 10, 4, 20, 1, 7, 0x1F);
  // The interior is 4 by 20, so the last place is (3, 19). (4, 20) is one past it in both
  // directions, and each coordinate is clamped alone: (1, -1) keeps its row.
  struct {
    int row, col, want_row, want_col;
  } cases[] = {{2, 3, 2, 3}, {100, 100, 3, 19}, {4, 20, 3, 19}, {-5, -3, 0, 0}, {1, -1, 1, 0}};
  for (const auto& c : cases) {
    WinGoto(w, c.row, c.col);
    // Start values that no case expects, so an output left unwritten would be noticed.
    int row = -9, col = -9;
    WinWhere(w, &row, &col);
    EXPECT_EQ(row, c.want_row) << c.row << "," << c.col;
    EXPECT_EQ(col, c.want_col) << c.row << "," << c.col;
    EXPECT_EQ(VideoPage().cursor_row, 5 + c.want_row);
    EXPECT_EQ(VideoPage().cursor_col, 10 + c.want_col);
  }
  WinClose(w);
}

TEST_F(UiTest, ClearAndClearToEndOfLineStayInTheInterior) {
  FillPattern();
  std::vector<VideoCell> before = Snapshot();
  TextWindow* w = WinOpen(5, 10, 3, 8, 1, 0x4E, 0x1F);
  // Twenty characters in a width of 8 wrap into "abcdefgh", "ijklmnop" and "qrst".
  WinPuts(w, "abcdefghijklmnopqrst");
  WinGoto(w, 1, 3);
  WinClearEol(w);
  // The clear begins with the cell under the cursor: i, j and k stay, and l to p go.
  EXPECT_EQ(Chars(6, 10, 8), "ijk     ");
  EXPECT_EQ(Chars(5, 10, 8), "abcdefgh");
  int row = 0, col = 0;
  WinWhere(w, &row, &col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 3);
  WinClear(w);
  for (int r = 5; r < 8; ++r) {
    EXPECT_EQ(Chars(r, 10, 8), "        ");
    EXPECT_TRUE(AllAttr(r, 10, 8, 0x1F));
  }
  WinWhere(w, &row, &col);
  // WinClear sends the cursor home, while WinClearEol above left it where it was.
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(Chars(4, 9, 10), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  // Column 18 is the right border, just after the 8 interior columns, and column 19 lies outside
  // the window.
  EXPECT_EQ(CellAt(5, 18), (VideoCell{0xBA, 0x4E}));
  EXPECT_EQ(CellAt(5, 19), before[5 * 80 + 19]);
  WinClose(w);
}

TEST_F(UiTest, ScreenWritesLeaveThePointerAsTheyFoundIt) {
  MouseShow();
  ASSERT_TRUE(HeadlessMouseVisible());
  TextWindow* w = WinOpen(5, 10, 3, 20, 1, 0x4E, 0x1F);
  WinPuts(w, "text\r\nmore\ttab\b");
  WinPutc(w, 'x', false);
  WinTitle(w, " T ");
  WinFooter(w, " F ");
  WinClear(w);
  WinClearEol(w);
  WinClose(w);
  // Checked once after the whole sequence, so a failure here does not tell which call left the
  // pointer hidden.
  EXPECT_TRUE(HeadlessMouseVisible());
}

TEST(Trim, RemovesOnlyBlanks) {
  // Only the blank character counts: tabs at either end stay, and so do blanks inside the text.
  struct {
    const char* in;
    const char* right;
    const char* left;
  } cases[] = {
      {"  ab c  ", "  ab c", "ab c  "}, {"    ", "", ""},  {"", "", ""}, {"abc", "abc", "abc"},
      {"\tab\t", "\tab\t", "\tab\t"},   {" x", " x", "x"},
  };
  for (const auto& c : cases) {
    // Both functions change the text in place, so each gets a copy of its own.
    char right[16], left[16];
    std::strcpy(right, c.in);
    std::strcpy(left, c.in);
    TrimRight(right);
    TrimLeft(left);
    EXPECT_STREQ(right, c.right) << '"' << c.in << '"';
    EXPECT_STREQ(left, c.left) << '"' << c.in << '"';
  }
}

}  // namespace

// A huge request must come back as a failed allocation under the sanitizers too.
extern "C" __attribute__((used)) const char* __asan_default_options() {
  // By default the address sanitizer ends the program on a request this large, before WinOpen
  // could see a null pointer. Its runtime finds this function by its C name, so it has to stay
  // outside the unnamed namespace.
  return "allocator_may_return_null=1";
}
