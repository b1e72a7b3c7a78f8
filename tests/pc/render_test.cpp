#include "pc/render.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/pc/print.h"

namespace {

std::vector<RenderChange> Diff(const VideoBuffer& shown, const VideoBuffer& next,
                               bool full = false) {
  std::vector<RenderChange> changes(RenderMaxChanges);
  changes.resize(RenderDiff(shown, next, full, changes.data()));
  return changes;
}

TEST(RenderDiff, SamePageNothingToPaint) {
  VideoBuffer shown;
  shown.cells[3][4] = VideoCell{'x', 0x1E};
  VideoBuffer next = shown;
  EXPECT_TRUE(Diff(shown, next).empty());
  EXPECT_FALSE(RenderCursorChanged(shown, next));
}

TEST(RenderDiff, OnlyChangedCellsInRowOrder) {
  VideoBuffer shown;
  VideoBuffer next = shown;
  next.cells[24][79] = VideoCell{'z', 0x07};
  next.cells[0][0] = VideoCell{'a', 0x07};
  next.cells[0][1].attr = 0x70;  // an attribute alone is a change
  next.cells[30][5].ch = 'q';    // beyond the 25 rows in use: not shown
  std::vector<RenderChange> changes = Diff(shown, next);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].row, 0);
  EXPECT_EQ(changes[0].col, 0);
  EXPECT_EQ(changes[0].cell, (VideoCell{'a', 0x07}));
  EXPECT_EQ(changes[1].col, 1);
  EXPECT_EQ(changes[1].cell, (VideoCell{' ', 0x70}));
  EXPECT_EQ(changes[2].row, 24);
  EXPECT_EQ(changes[2].col, 79);
}

TEST(RenderDiff, FullOrNewRowCountRepaintsEverything) {
  VideoBuffer shown;
  VideoBuffer next = shown;
  EXPECT_EQ(Diff(shown, next, true).size(), 25u * 80u);
  next.rows = 43;
  std::vector<RenderChange> changes = Diff(shown, next);
  ASSERT_EQ(changes.size(), 43u * 80u);
  EXPECT_EQ(changes.back().row, 42);
}

TEST(RenderDiff, CursorChanges) {
  VideoBuffer shown;
  struct Case {
    int row, col;
    uint16_t shape;
    bool changed;
  } cases[] = {
      {0, 0, CursorUnderline, false},
      {0, 1, CursorUnderline, true},
      {5, 0, CursorUnderline, true},
      {0, 0, CursorBlock, true},
      {0, 0, CursorHidden, true},
      {0, 0, 0x0507, false},  // another underline shape looks the same
  };
  for (const Case& c : cases) {
    VideoBuffer next = shown;
    next.cursor_row = c.row;
    next.cursor_col = c.col;
    next.cursor_shape = c.shape;
    EXPECT_EQ(RenderCursorChanged(shown, next), c.changed)
        << c.row << "," << c.col << " " << c.shape;
  }
}

TEST(RenderCursor, Shapes) {
  EXPECT_EQ(RenderCursorStyleOf(CursorUnderline), RenderCursorUnderline);
  EXPECT_EQ(RenderCursorStyleOf(CursorBlock), RenderCursorBlock);
  EXPECT_EQ(RenderCursorStyleOf(CursorHidden), RenderCursorHidden);
  EXPECT_EQ(RenderCursorStyleOf(0x2607), RenderCursorHidden);
  EXPECT_EQ(RenderCursorStyleOf(0x0706), RenderCursorHidden);
}

TEST(RenderCompose, PointerInvertsItsCellWhileShown) {
  VideoBuffer page;
  page.cells[2][3] = VideoCell{'M', 0x1E};  // yellow on blue
  MouseDriver mouse;
  MouseDriverMoveTo(&mouse, 3, 2);
  VideoBuffer next;
  RenderCompose(page, mouse, &next);  // hidden after reset: the page as it is
  EXPECT_EQ(next.cells[2][3], page.cells[2][3]);
  mouse.hide_count = 0;
  RenderCompose(page, mouse, &next);
  EXPECT_EQ(next.cells[2][3],
            (VideoCell{'M', 0x61}));  // (0x1E AND 0x77) XOR 0x77: colours inverted
  EXPECT_EQ(next.cells[2][4], page.cells[2][4]);
  std::vector<RenderChange> changes = Diff(page, next);
  ASSERT_EQ(changes.size(), 1u);
  // Function 10's masks: (cell AND screen mask) XOR pointer mask.
  mouse.screen_mask = 0x40FF;
  mouse.pointer_mask = 0x4000;
  RenderCompose(page, mouse, &next);
  EXPECT_EQ(next.cells[2][3], (VideoCell{'M', 0x40}));
  mouse.screen_mask = 0x0000;
  mouse.pointer_mask = 0x7018;  // a block character of its own
  RenderCompose(page, mouse, &next);
  EXPECT_EQ(next.cells[2][3], (VideoCell{0x18, 0x70}));
}

TEST(RenderStyle, PcColoursInTerminalOrder) {
  RenderColours eight{8, 64, false};
  struct Case {
    uint8_t attr;
    short fg, bg;
    bool bold, blink;
  } cases[] = {
      {0x07, 7, 0, false, false},  // light grey on black
      {0x01, 4, 0, false, false},  // blue
      {0x02, 2, 0, false, false},  // green
      {0x03, 6, 0, false, false},  // cyan
      {0x04, 1, 0, false, false},  // red
      {0x05, 5, 0, false, false},  // magenta
      {0x06, 3, 0, false, false},  // brown
      {0x0F, 7, 0, true, false},   // white: bright light grey
      {0x4C, 1, 1, true, false},   // light red on red
      {0x38, 0, 6, true, false},   // dark grey on cyan
      {0x1E, 3, 4, true, false},   // yellow on blue
      {0x9F, 7, 4, true, true},    // blinking white on blue
  };
  for (const Case& c : cases) {
    RenderStyle style = RenderStyleOf(c.attr, eight);
    EXPECT_EQ(style.fg, c.fg) << std::hex << int(c.attr);
    EXPECT_EQ(style.bg, c.bg) << std::hex << int(c.attr);
    EXPECT_EQ(style.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_EQ(style.blink, c.blink) << std::hex << int(c.attr);
  }
}

TEST(RenderStyle, BrightColoursOnSixteenColourTerminalsInsteadOfBold) {
  RenderColours sixteen{256, 65536, false};
  EXPECT_TRUE(RenderBrightColours(sixteen));
  RenderStyle style = RenderStyleOf(0x4C, sixteen);
  EXPECT_EQ(style.fg, 9);  // bright red
  EXPECT_EQ(style.bg, 1);
  EXPECT_FALSE(style.bold);
  EXPECT_EQ(RenderStyleOf(0x38, sixteen).fg, 8);                    // dark grey is bright black
  EXPECT_FALSE(RenderBrightColours(RenderColours{16, 64, false}));  // too few pairs: bold
}

TEST(RenderStyle, EveryCombinationHasItsOwnPairWithinTheTerminalsPairs) {
  for (RenderColours terminal : {RenderColours{8, 64, false}, RenderColours{256, 256, false}}) {
    std::vector<int> owner(terminal.pairs, -1);
    for (int attr = 0; attr < 0x80; attr++) {
      RenderStyle style = RenderStyleOf(static_cast<uint8_t>(attr), terminal);
      ASSERT_GE(style.pair, 0);
      ASSERT_LT(style.pair, terminal.pairs);
      int colours = style.fg * 16 + style.bg;
      if (owner[style.pair] == -1) owner[style.pair] = colours;
      EXPECT_EQ(owner[style.pair], colours) << "pair " << style.pair << " attr " << attr;
    }
    EXPECT_EQ(RenderStyleOf(0x07, terminal).pair, terminal.colours >= 16 ? 1 + 7 : 0);
  }
}

TEST(RenderStyle, MonochromeEffects) {
  RenderColours mono{0, 0, true};
  struct Case {
    uint8_t attr;
    bool bold, reverse, underline, invisible, blink;
  } cases[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x70, false, true, false, false, false},  {0x01, false, false, true, false, false},
      {0x00, false, false, false, true, false},  {0x87, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    RenderStyle style = RenderStyleOf(c.attr, mono);
    EXPECT_EQ(style.pair, 0);
    EXPECT_EQ(style.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_EQ(style.reverse, c.reverse) << std::hex << int(c.attr);
    EXPECT_EQ(style.underline, c.underline) << std::hex << int(c.attr);
    EXPECT_EQ(style.invisible, c.invisible) << std::hex << int(c.attr);
    EXPECT_EQ(style.blink, c.blink) << std::hex << int(c.attr);
  }
}

}  // namespace
