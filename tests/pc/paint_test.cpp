#include "pc/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A VT100 as its terminfo entry describes it: absolute moves only by cup, no colours, no
// clearing in the background colour, a line feed for the index.
PaintCaps Vt100() {
  PaintCaps caps;
  caps.cup = "\033[%i%p1%d;%p2%dH";
  caps.cr = "\r";
  caps.cuf = "\033[%p1%dC";
  caps.cub = "\033[%p1%dD";
  caps.cuu = "\033[%p1%dA";
  caps.cud = "\033[%p1%dB";
  caps.cuf1 = "\033[C";
  caps.cub1 = "\b";
  caps.cuu1 = "\033[A";
  caps.cud1 = "\n";
  caps.csr = "\033[%i%p1%d;%p2%dr";
  caps.ind = "\n";
  caps.el = "\033[K";
  caps.clear = "\033[H\033[J";
  caps.sgr0 = "\033[m";
  caps.bold = "\033[1m";
  caps.blink = "\033[5m";
  caps.rev = "\033[7m";
  caps.smul = "\033[4m";
  return caps;
}

// An xterm-256color: column and row moves of their own, counted index, colours, cursor shapes,
// background colour erase.
PaintCaps Xterm() {
  PaintCaps caps = Vt100();
  caps.hpa = "\033[%i%p1%dG";
  caps.vpa = "\033[%i%p1%dd";
  caps.indn = "\033[%p1%dS";
  caps.clear = "\033[H\033[2J";
  caps.civis = "\033[?25l";
  caps.cnorm = "\033[?12l\033[?25h";
  caps.cvvis = "\033[?12;25h";
  caps.ss = "\033[%p1%d q";
  caps.se = "\033[2 q";
  caps.sgr0 = "\033(B\033[m";
  caps.setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  caps.setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  caps.bce = true;
  caps.index_keeps_column = true;
  return caps;
}

constexpr RenderColours Monochrome{0, 0, true};
constexpr RenderColours Colours8{8, 64, false};
constexpr RenderColours Colours256{256, 65536, false};

Painter Start(const PaintCaps& caps, RenderColours colours) {
  Painter painter;
  PaintSetUp(&painter, caps, colours);
  return painter;
}

// The cells of next that are not blanks of attribute 7, row by row, as a paint gets them.
std::vector<RenderChange> ChangesOf(const VideoBuffer& next) {
  std::vector<RenderChange> changes;
  for (int row = 0; row < next.rows; row++) {
    for (int col = 0; col < VideoColumns; col++) {
      if (next.cells[row][col] == VideoCell{}) continue;
      changes.push_back(
          RenderChange{static_cast<uint8_t>(row), static_cast<uint8_t>(col), next.cells[row][col]});
    }
  }
  return changes;
}

// Paints the given changes of next (no scroll), the cursor hidden unless cursor says otherwise,
// and returns the bytes.
std::string Paint(Painter* painter, const VideoBuffer& next,
                  const std::vector<RenderChange>& changes,
                  RenderCursorStyle cursor = RenderCursorHidden, bool clear = false) {
  painter->out.clear();
  PaintPage(painter, next, RenderScroll{}, VideoCell{}, changes.data(), changes.size(), cursor,
            clear, 25, 80);
  return painter->out;
}

// Scrolls the band of a blank page, nothing else changed and the cursor hidden; returns the bytes.
std::string Scroll(Painter* painter, const RenderScroll& band) {
  VideoBuffer next;
  painter->out.clear();
  PaintPage(painter, next, band, VideoCell{}, nullptr, 0, RenderCursorHidden, false, 25, 80);
  return painter->out;
}

void Put(VideoBuffer* page, int row, int col, const char* text, uint8_t attr = 0x07) {
  for (; *text != '\0'; ++text, ++col) page->cells[row][col] = VideoCell{uint8_t(*text), attr};
}

TEST(PaintSgr, LooksOfPcAttributes) {
  struct Case {
    const char* what;
    PaintCaps caps;
    RenderColours colours;
    uint8_t attr;
    const char* expected;
  };
  const Case cases[] = {
      {"xterm-256, light grey on black", Xterm(), Colours256, 0x07, "\033(B\033[m\033[37m\033[40m"},
      // PC blue (1) is ANSI blue (4), PC brown (6) is ANSI yellow (3): the orders differ.
      {"xterm-256, yellow on blue", Xterm(), Colours256, 0x1E, "\033(B\033[m\033[93m\033[44m"},
      {"xterm-256, red on cyan", Xterm(), Colours256, 0x34, "\033(B\033[m\033[31m\033[46m"},
      {"xterm-256, blinking white on red", Xterm(), Colours256, 0xCF,
       "\033(B\033[m\033[5m\033[97m\033[41m"},
      {"8 colours, bright is bold", Xterm(), Colours8, 0x1E, "\033(B\033[m\033[1m\033[33m\033[44m"},
      {"vt100, black on light grey is reverse", Vt100(), Monochrome, 0x70, "\033[m\033[7m"},
      {"vt100, blue on black is underline", Vt100(), Monochrome, 0x01, "\033[m\033[4m"},
      {"vt100, bright is bold", Vt100(), Monochrome, 0x0F, "\033[m\033[1m"},
      {"monochrome sends no colours", Xterm(), Monochrome, 0x1E, "\033(B\033[m\033[1m\033[7m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaintSgrOf(c.caps, c.colours, c.attr), c.expected) << c.what;
    Painter painter = Start(c.caps, c.colours);
    EXPECT_EQ(painter.sgr[c.attr], c.expected) << c.what;
  }
}

TEST(PaintPage, AFirstPaintPlacesTheCursorAbsolutely) {
  Painter painter = Start(Vt100(), Monochrome);
  VideoBuffer next;
  Put(&next, 3, 5, "A");
  EXPECT_EQ(Paint(&painter, next, ChangesOf(next)), "\033[4;6H\033[mA");
  // The look and the place are known now: the next cell on goes out alone.
  Put(&next, 3, 6, "B");
  EXPECT_EQ(Paint(&painter, next, {RenderChange{3, 6, next.cells[3][6]}}), "B");
}

TEST(PaintPage, CursorMovesChosenByLength) {
  struct Case {
    const char* what;
    PaintCaps caps;
    int to_row;
    int to_col;
    const char* expected;  // the move from just after (3, 5)
  };
  const Case cases[] = {
      // cuf "\033[14C" is shorter than cup "\033[4;21H"; on the xterm hpa "\033[21G" is as
      // short, and the relative move comes first.
      {"vt100 right along the row", Vt100(), 3, 20, "\033[14C"},
      {"xterm right along the row", Xterm(), 3, 20, "\033[14C"},
      {"vt100 back to column 0", Vt100(), 3, 0, "\r"},
      {"vt100 back one", Vt100(), 3, 5, "\b"},
      // Down a row with no scroll region known: only the absolute move is safe on the vt100; the
      // xterm has vpa.
      {"vt100 down a row", Vt100(), 4, 6, "\033[5;7H"},
      {"xterm down a row", Xterm(), 4, 6, "\033[5d"},
      {"xterm down and left", Xterm(), 10, 0, "\033[11d\r"},
  };
  for (const Case& c : cases) {
    Painter painter = Start(c.caps, Monochrome);
    VideoBuffer next;
    Put(&next, 3, 5, "A");
    Paint(&painter, next, {RenderChange{3, 5, next.cells[3][5]}});
    next.cells[c.to_row][c.to_col] = VideoCell{'B', 0x07};
    std::string out =
        Paint(&painter, next, {RenderChange{uint8_t(c.to_row), uint8_t(c.to_col), {'B', 0x07}}});
    EXPECT_EQ(out, std::string(c.expected) + "B") << c.what;
  }
}

TEST(PaintPage, AShortGapIsWrittenAgainALongOneMovedOver) {
  Painter painter = Start(Vt100(), Monochrome);
  VideoBuffer next;
  Put(&next, 0, 0, "Ab  cB");  // unchanged cells between the changes
  Put(&next, 0, 11, "C");
  std::vector<RenderChange> changes = {RenderChange{0, 0, next.cells[0][0]},
                                       RenderChange{0, 5, next.cells[0][5]},
                                       RenderChange{0, 11, next.cells[0][11]}};
  EXPECT_EQ(Paint(&painter, next, changes), "\033[1;1H\033[mAb  cB\033[5CC");
}

TEST(PaintPage, TrailingBlanksGoAsAClearWhereTheTerminalErasesInTheBackground) {
  VideoBuffer next;
  Put(&next, 2, 70, "X");
  std::vector<RenderChange> changes;
  for (int col = 70; col < 80; col++) {
    changes.push_back(RenderChange{2, uint8_t(col), next.cells[2][col]});
  }
  Painter xterm = Start(Xterm(), Monochrome);
  EXPECT_EQ(Paint(&xterm, next, changes), "\033[3;71H\033(B\033[mX\033[K\033[?25l");
  Painter vt100 = Start(Vt100(), Monochrome);
  EXPECT_EQ(Paint(&vt100, next, changes), "\033[3;71H\033[mX         ");
}

TEST(PaintPage, ScrollRegionSetOnceAndIndexedAtItsFoot) {
  Painter painter = Start(Xterm(), Monochrome);
  RenderScroll band{2, 10, 1};
  // The look of the blanks first, then the region (which homes the cursor), the foot, the index.
  EXPECT_EQ(Scroll(&painter, band), "\033(B\033[m\033[3;11r\033[11;1H\n\033[?25l");
  // The same band again: the region stands and the cursor is on the foot.
  EXPECT_EQ(Scroll(&painter, band), "\n");
  // Further: a counted index where it is shorter than line feeds.
  EXPECT_EQ(Scroll(&painter, RenderScroll{2, 10, 3}), "\n\n\n");
  EXPECT_EQ(Scroll(&painter, RenderScroll{2, 10, 5}), "\033[5S");
  VideoBuffer next;
  // Inside the region a line feed is the shortest way down, and keeps the column here.
  Put(&next, 4, 7, "A");
  Put(&next, 5, 7, "B");
  EXPECT_EQ(Paint(&painter, next, {RenderChange{4, 7, next.cells[4][7]}}), "\033[5;8HA");
  EXPECT_EQ(Paint(&painter, next, {RenderChange{5, 7, next.cells[5][7]}}), "\n\bB");
  // The region stays set until it is put back.
  painter.out.clear();
  PaintRegionToFull(&painter, 25);
  EXPECT_EQ(painter.out, "\033[1;25r");
}

// A VT100 entry with automatic margins but without the delayed wrap (am without xenl): writing
// the last cell of the screen, or of a scroll region's foot, scrolls at once.
TEST(PaintPage, WhereTheLastCellWrapsAtOnce) {
  PaintCaps caps = Vt100();
  caps.last_cell_safe = false;
  // The region is put back right after the scroll.
  Painter painter = Start(caps, Monochrome);
  EXPECT_EQ(Scroll(&painter, RenderScroll{2, 10, 1}), "\033[m\033[3;11r\033[11;1H\n\033[1;25r");
  // The bottom right cell is left alone, where a terminal that waits to wrap gets it.
  VideoBuffer next;
  Put(&next, 24, 78, "yz");
  Painter wrapping = Start(caps, Monochrome);
  EXPECT_EQ(Paint(&wrapping, next, ChangesOf(next)), "\033[25;79H\033[my");
  Painter waiting = Start(Vt100(), Monochrome);
  EXPECT_EQ(Paint(&waiting, next, ChangesOf(next)), "\033[25;79H\033[myz");
}

TEST(PaintPage, ClearBlanksTheScreenInTheNormalLook) {
  Painter painter = Start(Xterm(), Monochrome);
  VideoBuffer next;
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorHidden, true),
            "\033[1;25r\033(B\033[m\033[H\033[2J\033[?25l");
}

TEST(PaintPage, CursorShapeSentWhenItChangesAndGivenBack) {
  Painter painter = Start(Xterm(), Monochrome);
  VideoBuffer next;
  next.cursor_row = 4;
  next.cursor_col = 2;
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorBlock), "\033[1 q\033[?12l\033[?25h\033[5;3H");
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorBlock), "");  // nothing changed
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorHidden), "\033[?25l");
  // Shown again in the same shape: the shape is not sent again.
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorBlock), "\033[?12l\033[?25h");
  EXPECT_EQ(Paint(&painter, next, {}, RenderCursorUnderline), "\033[3 q\033[?12l\033[?25h");
  painter.out.clear();
  PaintCursorBack(&painter);
  EXPECT_EQ(painter.out, "\033[2 q\033[?12l\033[?25h");
  // Without a shape string a block is the very visible cursor.
  PaintCaps no_shape = Xterm();
  no_shape.ss = nullptr;
  Painter plain = Start(no_shape, Monochrome);
  EXPECT_EQ(Paint(&plain, next, {}, RenderCursorBlock), "\033[?12;25h\033[5;3H");
}

}  // namespace
