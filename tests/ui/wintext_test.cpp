// Characters and strings written into a window: the control bytes, wrapping and scrolling.

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace {

// Writes bytes into text windows on a headless screen and checks the cells, attributes, window
// position, screen cursor and beeps that result. Two tables drive most of it: one sends a single
// byte from a chosen position, the other a whole string. The last test compares two ways of
// writing the same bytes instead of listing the expected screen. Positions in the tables are
// relative to the window, and the tests add its top and left to find the screen cell.
constexpr int Top = 5, Left = 10, Height = 4, Width = 12;

// A plain window whose interior rows are filled with a letter per row ('a' row 0, 'b' row 1 ...),
// so a scroll, a blanked cell and a written cell all show.
class WinTextTest : public UiTest {
 protected:
  // The 0x1F passed last is the text attribute that the tests expect to find again in the written
  // cells.
  TextWindow* Open(int top, int left, int height, int width) {
    TextWindow* w = WinOpen(top, left, height, width, 0, 7, 0x1F);
    for (int r = 0; r < height; ++r) {
      WinGoto(w, r, 0);
      // The last row gets one letter less: a character in the bottom right cell would wrap and
      // scroll the rows just filled. In the 4 x 12 window, cell (3, 11) therefore stays without
      // its 'd'.
      for (int c = 0; c < width - (r == height - 1 ? 1 : 0); ++c)
        WinPutc(w, static_cast<uint8_t>('a' + r), false);
    }
    return w;
  }
  static std::string Row(const TextWindow* w, int r) {
    return Chars(w->top + r, w->left, w->width);
  }
};

// One byte and its outcome. The want_ fields are the position after the byte, which need not be
// next to the cell named by the cell_ fields.
struct PutcCase {
  const char* name;
  int width;  // 0: the standard window
  int row, col;
  uint8_t ch;
  bool raw;
  int want_row, want_col;
  int cell_row, cell_col;  // a cell to look at afterwards (-1: none)
  uint8_t cell_ch;
  bool scrolled;
  int beeps;
};

// Tab stops lie every 4 columns: from 3 to 4, from 4 to 8, and from 9 to 12, which is the width
// and so becomes column 0 of the next row. In "last cell scrolls" the X is written at (3, 11), the
// wrap scrolls the window, and the X is then found at (2, 11) with the position at (3, 0).
const PutcCase PutcCases[] = {
    {"printable advances", 0, 1, 2, 'X', false, 1, 3, 1, 2, 'X', false, 0},
    {"last column wraps", 0, 1, 11, 'X', false, 2, 0, 1, 11, 'X', false, 0},
    {"last cell scrolls", 0, 3, 11, 'X', false, 3, 0, 2, 11, 'X', true, 0},
    {"NUL does nothing", 0, 1, 2, 0, false, 1, 2, 1, 2, 'b', false, 0},
    {"CR returns", 0, 1, 7, '\r', false, 1, 0, 1, 7, 'b', false, 0},
    {"LF keeps the column", 0, 1, 7, '\n', false, 2, 7, 1, 7, 'b', false, 0},
    {"LF on the last row scrolls", 0, 3, 7, '\n', false, 3, 7, 3, 0, ' ', true, 0},
    {"BEL beeps only", 0, 1, 7, 7, false, 1, 7, 1, 7, 'b', false, 1},
    {"BS steps back and blanks", 0, 1, 5, 8, false, 1, 4, 1, 4, ' ', false, 0},
    {"BS at column 0 goes up", 0, 3, 0, 8, false, 2, 11, 2, 11, ' ', false, 0},
    {"BS at (0, 0) stays", 0, 0, 0, 8, false, 0, 0, 0, 0, ' ', false, 0},
    {"TAB from 0", 0, 1, 0, '\t', false, 1, 4, 1, 1, 'b', false, 0},
    {"TAB from 3", 0, 1, 3, '\t', false, 1, 4, 1, 3, 'b', false, 0},
    {"TAB from 4", 0, 1, 4, '\t', false, 1, 8, 1, 4, 'b', false, 0},
    {"TAB past the edge wraps", 0, 1, 9, '\t', false, 2, 0, 1, 9, 'b', false, 0},
    {"TAB at 78 of the last row of 80", 80, 3, 78, '\t', false, 3, 0, 3, 0, ' ', true, 0},
    {"raw CR is a symbol", 0, 1, 2, '\r', true, 1, 3, 1, 2, '\r', false, 0},
    {"raw LF is a symbol", 0, 1, 2, '\n', true, 1, 3, 1, 2, '\n', false, 0},
    {"raw BS is a symbol", 0, 1, 2, 8, true, 1, 3, 1, 2, 8, false, 0},
    {"raw BEL is a symbol", 0, 1, 2, 7, true, 1, 3, 1, 2, 7, false, 0},
    {"raw NUL is a symbol", 0, 1, 2, 0, true, 1, 3, 1, 2, 0, false, 0},
    {"raw TAB still tabs", 0, 1, 2, '\t', true, 1, 4, 1, 2, 'b', false, 0},
};

// The scroll check reads column 1 of the top row, not column 0, because the backspace case at (0,
// 0) blanks column 0 without scrolling.
TEST_F(WinTextTest, PutcControlBytesWrapAndScroll) {
  for (const PutcCase& c : PutcCases) {
    SCOPED_TRACE(c.name);
    // The cases share one test body, so each closes the windows and sets up the screen again.
    // Otherwise a scroll or a moved cursor could carry over into the next case.
    WinCloseAll();
    HeadlessReset();
    ScreenInit(7, false);
    // The 80-column window has to start at column 0 to fit the screen. It exists for the tab from
    // 78, whose next stop, 80, is past the edge.
    TextWindow* w = c.width == 80 ? Open(10, 0, Height, 80) : Open(Top, Left, Height, Width);
    // The count is taken after the window is filled, so the difference at the end belongs to the
    // one byte under test.
    int beeps = HeadlessBeeps();
    WinGoto(w, c.row, c.col);
    WinPutc(w, c.ch, c.raw);
    int row = 0, col = 0;
    WinWhere(w, &row, &col);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.want_col);
    EXPECT_EQ(VideoPage().cursor_row, w->top + c.want_row);
    EXPECT_EQ(VideoPage().cursor_col, w->left + c.want_col);
    if (c.cell_row >= 0) {
      EXPECT_EQ(CellAt(w->top + c.cell_row, w->left + c.cell_col).ch, c.cell_ch);
      EXPECT_EQ(CellAt(w->top + c.cell_row, w->left + c.cell_col).attr, 0x1F);
    }
    // A scroll moves row 1 ('b') up to row 0.
    EXPECT_EQ(Chars(w->top, w->left + 1, 1), c.scrolled ? "b" : "a");
    EXPECT_EQ(HeadlessBeeps() - beeps, c.beeps);
    WinClose(w);
  }
}

TEST_F(WinTextTest, PutsEmptyStringChangesNothingNotEvenTheCursor) {
  TextWindow* w = Open(Top, Left, Height, Width);
  WinGoto(w, 2, 3);
  // The screen cursor is parked outside the window. Had WinPuts moved it to the window's own
  // position, it would show up at screen cell (7, 13).
  VidSetCursor(20, 70);
  std::vector<VideoCell> before = Snapshot();
  WinPuts(w, "");
  ExpectPageEquals(before);
  EXPECT_EQ(VideoPage().cursor_row, 20);
  EXPECT_EQ(VideoPage().cursor_col, 70);
  WinClose(w);
}

// Each entry of rows must be exactly Width characters and there must be Height of them, as the
// test indexes and compares them whole. The text is passed as a C string, so it can't contain a
// NUL.
struct PutsCase {
  const char* name;
  int row, col;
  std::string text;
  std::vector<std::string> rows;  // the window's rows afterwards
  int want_row, want_col;
  int beeps;
};

// Must stay above PutsCases: both are set up at run time in the order they are defined, and the
// table copies this string.
const std::string Blank(Width, ' ');

// Each case starts on a cleared 4 x 12 window.
const PutsCase PutsCases[] = {
    {"printable run", 0, 0, "hello", {"hello       ", Blank, Blank, Blank}, 0, 5, 0},
    {"row of exactly the width, CR LF, moves one line",
     0,
     0,
     "0123456789AB\r\nnext",
     {"0123456789AB", "next        ", Blank, Blank},
     1,
     4,
     0},
    {"exactly the width on the last row scrolls at once",
     3,
     0,
     "0123456789AB",
     {Blank, Blank, "0123456789AB", Blank},
     3,
     0,
     0},
    {"TAB right after a full row is dropped",
     0,
     0,
     "0123456789AB\tX",
     {"0123456789AB", "X           ", Blank, Blank},
     1,
     1,
     0},
    {"a long run wraps", 0, 8, "abcdefgh", {"        abcd", "efgh        ", Blank, Blank}, 1, 4, 0},
    {"CR LF in the middle",
     0,
     0,
     "ab\r\ncd",
     {"ab          ", "cd          ", Blank, Blank},
     1,
     2,
     0},
    {"LF alone keeps the column",
     0,
     0,
     "ab\ncd",
     {"ab          ", "  cd        ", Blank, Blank},
     1,
     4,
     0},
    {"TAB", 0, 0, "ab\tc", {"ab  c       ", Blank, Blank, Blank}, 0, 5, 0},
    {"BS", 0, 0, "abc\bX", {"abX         ", Blank, Blank, Blank}, 0, 3, 0},
    {"BEL",
     0,
     0,
     "a\x07"
     "b",
     {"ab          ", Blank, Blank, Blank},
     0,
     2,
     1},
    {"DLE CR shows two symbols",
     0,
     0,
     "ab\x10\rcd",
     {"ab\x10\rcd      ", Blank, Blank, Blank},
     0,
     6,
     0},
    {"DLE TAB shows two symbols",
     0,
     0,
     "\x10\t",
     {"\x10\t          ", Blank, Blank, Blank},
     0,
     2,
     0},
    {"DLE at the end of the text",
     0,
     0,
     "ab\x10",
     {"ab\x10         ", Blank, Blank, Blank},
     0,
     3,
     0},
    {"DLE pair split by the edge keeps its byte",
     0,
     0,
     "0123456789A\x10\bZ",
     {"0123456789A\x10", "\bZ          ", Blank, Blank},
     1,
     2,
     0},
    {"ESC shows as its symbol",
     0,
     0,
     "a\x1b"
     "b",
     {"a\x1b"
      "b         ",
      Blank, Blank, Blank},
     0,
     3,
     0},
    {"text longer than the window scrolls inside it",
     0,
     0,
     std::string(12 * 6, 'x') + "end",
     {std::string(12, 'x'), std::string(12, 'x'), std::string(12, 'x'), "end         "},
     3,
     3,
     0},
};

// A full row wraps at once, and a control sequence right after it must not move again:
// "0123456789AB" ends at (1, 0), the CR LF adds no second line, and "next" ends at (1, 4). In the
// longest case 72 letters fill six rows and "end" needs a seventh, so three rows scroll away and
// the position is (3, 3).
TEST_F(WinTextTest, PutsRunsAndControlBytes) {
  for (const PutsCase& c : PutsCases) {
    SCOPED_TRACE(c.name);
    // The pattern goes on the screen before the snapshot and the window, so that a stray write
    // beyond the interior differs from what was there.
    FillPattern();
    std::vector<VideoCell> before = Snapshot();
    TextWindow* w = WinOpen(Top, Left, Height, Width, 0, 7, 0x1F);
    int beeps = HeadlessBeeps();
    WinGoto(w, c.row, c.col);
    WinPuts(w, c.text.c_str());
    for (int r = 0; r < Height; ++r) {
      EXPECT_EQ(Row(w, r), c.rows[r]) << "row " << r;
      EXPECT_TRUE(AllAttr(Top + r, Left, Width, 0x1F)) << "row " << r;
    }
    int row = 0, col = 0;
    WinWhere(w, &row, &col);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.want_col);
    EXPECT_EQ(VideoPage().cursor_row, Top + c.want_row);
    EXPECT_EQ(VideoPage().cursor_col, Left + c.want_col);
    EXPECT_EQ(HeadlessBeeps() - beeps, c.beeps);
    // Nothing outside the interior changed.
    std::vector<VideoCell> now = Snapshot();
    for (int r = 0; r < 25; ++r)
      for (int col2 = 0; col2 < 80; ++col2)
        if (r < Top || r >= Top + Height || col2 < Left || col2 >= Left + Width) {
          // ASSERT ends the test at the first changed cell. An EXPECT could report up to 1952 of
          // them, the 2000 cells of the screen less the 48 of the window.
          ASSERT_EQ(now[r * 80 + col2], before[r * 80 + col2]) << r << "," << col2;
        }
    WinClose(w);
  }
}

// The second string continues at column 3 without an attribute of its own, which proves that 0x4C
// applied to the first call alone.
TEST_F(WinTextTest, PutsAttrWritesInItsAttributeAndKeepsTheWindows) {
  TextWindow* w = WinOpen(Top, Left, Height, Width, 0, 7, 0x1F);
  WinPutsAttr(w, "red", 0x4C);
  WinPuts(w, "std");
  EXPECT_EQ(Chars(Top, Left, 6), "redstd");
  EXPECT_TRUE(AllAttr(Top, Left, 3, 0x4C));
  EXPECT_TRUE(AllAttr(Top, Left + 3, 3, 0x1F));
  EXPECT_EQ(w->text_attr, 0x1F);
  WinClose(w);
}

// Checks the position only. 150 characters in 200 columns reach no edge, so the row stays 0.
TEST_F(WinTextTest, WindowWiderThanARunBufferStillWritesWholeText) {
  TextWindow* w = WinOpen(0, 0, 3, 200, 0, 7, 0x1F);  // a caller error: wider than the screen
  std::string text(150, 'q');
  WinPuts(w, text.c_str());
  int row = 0, col = 0;
  WinWhere(w, &row, &col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 150);
  WinClose(w);
}

// Rows handed to the scroll-back as they leave the top of the window.
std::vector<std::string> ScrolledOff;
// Keeps the characters and drops the attributes, so a difference in colour between scrolled rows
// goes unnoticed. The list is file-wide and grows with each call; a test clears it before it
// writes.
void KeepScrolledOff(const VideoCell* cells, int count) {
  std::string row;
  for (int i = 0; i < count; ++i) row += static_cast<char>(cells[i].ch);
  ScrolledOff.push_back(row);
}

// A block written with WinWrite leaves the page, both cursors and the scroll-back exactly as the
// same bytes written one by one with WinPutc do.
TEST_F(WinTextTest, WriteOfABlockIsPutcOfEachByte) {
  // The case with mixed controls gives its length, 13, because it contains a NUL that would
  // otherwise end the string early. Its literal is split since a \x escape takes in every hex
  // digit that follows, and "c" and "d" are hex digits.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text that wraps and scrolls", std::string(100, 'x') + "yz"},
      {"CR LF lines", "line one\r\nline two\r\nline three\r\nfour\r\nfive\r\n"},
      {"controls mixed in", std::string("a\tb\x08\x08"
                                        "c\x07\x00"
                                        "d\re\nf",
                                        13)},
      {"bytes of the upper half and 0xFF", "\x82\x9c\xff\xb0\xdb end"},
      {"a line of exactly the width", std::string(Width, 'w') + "\r\nnext"},
      {"backspace over a row start",
       "\r\n\x08\x08\x08"
       "back"},
  };
  for (const auto& c : cases) {
    const auto bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    struct Result {
      std::string rows[Height];
      std::vector<std::string> scrolled;
      int row, col, cursor_row, cursor_col;
    } result[2];
    // Way 0 is the block and way 1 the single bytes. Both start from a freshly filled window, so
    // any difference comes from the writing.
    for (int way = 0; way < 2; ++way) {
      TextWindow* w = Open(Top, Left, Height, Width);
      w->scrolled_off = KeepScrolledOff;
      // Starting in mid-row makes the wraps fall inside the block. The 102 characters of the first
      // case run from (1, 3) over nine row ends, of which six or more must scroll a 4-row window.
      WinGoto(w, 1, 3);
      ScrolledOff.clear();
      if (way == 0) {
        WinWrite(w, bytes, c.bytes.size());
      } else {
        for (uint8_t b : c.bytes) WinPutc(w, b, false);
      }
      Result& r = result[way];
      for (int row = 0; row < Height; ++row) r.rows[row] = Row(w, row);
      r.scrolled = ScrolledOff;
      WinWhere(w, &r.row, &r.col);
      VidGetCursor(&r.cursor_row, &r.cursor_col);
      WinClose(w);
    }
    for (int row = 0; row < Height; ++row) {
      EXPECT_EQ(result[0].rows[row], result[1].rows[row]) << c.name << ", row " << row;
    }
    EXPECT_EQ(result[0].scrolled, result[1].scrolled) << c.name;
    EXPECT_EQ(result[0].row, result[1].row) << c.name;
    EXPECT_EQ(result[0].col, result[1].col) << c.name;
    EXPECT_EQ(result[0].cursor_row, result[1].cursor_row) << c.name;
    EXPECT_EQ(result[0].cursor_col, result[1].cursor_col) << c.name;
  }
}

}  // namespace
