#include "pc/render.h"

#include <gtest/gtest.h>

#include <cstring>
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
  mouse.used = true;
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

namespace {

constexpr VideoCell Vacated{' ', 0x07};

// A page whose rows all differ, as received text makes them.
VideoBuffer TextPage(int seed) {
  VideoBuffer page;
  for (int row = 0; row < VideoMaxRows; row++) {
    for (int col = 0; col < VideoColumns; col++) {
      page.cells[row][col] =
          VideoCell{static_cast<uint8_t>(col < 60 ? 'A' + (row * 7 + col + seed) % 26 : ' '), 0x02};
    }
  }
  return page;
}

// The rows top .. bottom of page moved up by lines, with new text at the foot.
void ScrollText(VideoBuffer* page, int top, int bottom, int lines, int seed) {
  RenderApplyScroll(page, RenderScroll{top, bottom, lines}, Vacated);
  for (int row = bottom - lines + 1; row <= bottom; row++) {
    for (int col = 0; col < 40; col++) {
      page->cells[row][col] = VideoCell{static_cast<uint8_t>('a' + (row + col + seed) % 26), 0x02};
    }
  }
}

// What the terminal shows after the paint: shown scrolled, then the changes painted.
VideoBuffer Painted(const VideoBuffer& shown, const VideoBuffer& next, bool full, bool can_scroll,
                    RenderScroll* scroll, size_t* count) {
  std::vector<RenderChange> changes(RenderMaxChanges);
  *count = RenderPlan(shown, next, full, can_scroll, &Vacated, scroll, changes.data());
  VideoBuffer painted = shown;
  painted.rows = next.rows;
  RenderApplyScroll(&painted, *scroll, Vacated);
  for (size_t i = 0; i < *count; i++)
    painted.cells[changes[i].row][changes[i].col] = changes[i].cell;
  return painted;
}

void ExpectSameRows(const VideoBuffer& a, const VideoBuffer& b) {
  ASSERT_EQ(a.rows, b.rows);
  for (int row = 0; row < a.rows; row++) {
    for (int col = 0; col < VideoColumns; col++) {
      ASSERT_EQ(a.cells[row][col], b.cells[row][col]) << "row " << row << " col " << col;
    }
  }
}

}  // namespace

TEST(RenderPlan, ScrolledWindowSendsTheScrollAndTheNewLinesOnly) {
  struct Case {
    const char* what;
    int top, bottom, lines;
  } cases[] = {
      {"receive window, one line", 0, 14, 1},
      {"receive window, three lines", 0, 14, 3},
      {"transmit window in the middle", 16, 19, 1},
      {"43-line receive window, most of it", 0, 32, 30},
  };
  for (const Case& c : cases) {
    VideoBuffer shown = TextPage(1);
    shown.rows = c.bottom < 25 ? 25 : 43;
    VideoBuffer next = shown;
    ScrollText(&next, c.top, c.bottom, c.lines, 5);
    next.cells[24][70] = VideoCell{'9', 0x1E};  // the clock moved on meanwhile
    RenderScroll scroll;
    size_t count = 0;
    VideoBuffer painted = Painted(shown, next, false, true, &scroll, &count);
    ExpectSameRows(painted, next);
    EXPECT_EQ(scroll, (RenderScroll{c.top, c.bottom, c.lines})) << c.what;
    // The new text at the foot (40 cells a line; the rest is the blank the scroll left) and
    // the clock.
    EXPECT_EQ(count, static_cast<size_t>(c.lines * 40 + 1)) << c.what;
  }
}

TEST(RenderPlan, UnknownBlanksPaintTheVacatedRowsInFull) {
  VideoBuffer shown = TextPage(4);
  VideoBuffer next = shown;
  ScrollText(&next, 0, 14, 2, 6);
  std::vector<RenderChange> changes(RenderMaxChanges);
  RenderScroll scroll;
  size_t count = RenderPlan(shown, next, false, true, nullptr, &scroll, changes.data());
  EXPECT_EQ(scroll, (RenderScroll{0, 14, 2}));
  ASSERT_EQ(count, 2u * 80u);
  for (size_t i = 0; i < count; i++) {
    EXPECT_GE(changes[i].row, 13);
    EXPECT_EQ(changes[i].cell, next.cells[changes[i].row][changes[i].col]);
  }
}

TEST(RenderPlan, NoScrollWhereNothingMovedOrItSavesNothing) {
  VideoBuffer blank;
  VideoBuffer next = blank;
  next.cells[14][0] = VideoCell{'x', 0x07};  // rows of blanks all look alike: nothing to move
  RenderScroll scroll;
  size_t count = 0;
  ExpectSameRows(Painted(blank, next, false, true, &scroll, &count), next);
  EXPECT_EQ(scroll.distance, 0);
  EXPECT_EQ(count, 1u);

  VideoBuffer shown = TextPage(2);
  next = shown;
  next.cells[3][3].ch = '#';
  ExpectSameRows(Painted(shown, next, false, true, &scroll, &count), next);
  EXPECT_EQ(scroll.distance, 0);
  EXPECT_EQ(count, 1u);

  // Full, a new row count, or a terminal that cannot scroll: the cells alone.
  next = shown;
  ScrollText(&next, 0, 14, 1, 3);
  ExpectSameRows(Painted(shown, next, true, true, &scroll, &count), next);
  EXPECT_EQ(scroll.distance, 0);
  EXPECT_EQ(count, 25u * 80u);
  ExpectSameRows(Painted(shown, next, false, false, &scroll, &count), next);
  EXPECT_EQ(scroll.distance, 0);
  EXPECT_GT(count, 14u * 40u);
  VideoBuffer taller = next;
  taller.rows = 43;
  ExpectSameRows(Painted(shown, taller, false, true, &scroll, &count), taller);
  EXPECT_EQ(scroll.distance, 0);
}

TEST(RenderPlan, AnyChangeEndsAsTheNextPage) {
  // Scrolls of every band and distance, with edits on top, and pages that merely resemble a
  // scroll: whatever the plan, the terminal ends up showing the next page.
  uint32_t random = 12345;
  auto next_random = [&random](int below) {
    random = random * 1103515245 + 12345;
    return static_cast<int>((random >> 16) % static_cast<uint32_t>(below));
  };
  int scrolled = 0;
  for (int round = 0; round < 400; round++) {
    VideoBuffer shown = TextPage(round);
    shown.rows = round % 3 == 0 ? 43 : 25;
    if (round % 5 == 0) {
      for (int row = 5; row < 12; row++) shown.cells[row][0] = shown.cells[4][0];
      std::memcpy(shown.cells[6], shown.cells[9], sizeof shown.cells[6]);  // repeated rows
    }
    VideoBuffer next = shown;
    int top = next_random(shown.rows - 1);
    int bottom = top + 1 + next_random(shown.rows - top - 1);
    int lines = 1 + next_random(bottom - top + 1);
    ScrollText(&next, top, bottom, lines, round);
    for (int edit = next_random(4); edit > 0; edit--) {
      next.cells[next_random(shown.rows)][next_random(VideoColumns)] =
          VideoCell{static_cast<uint8_t>(next_random(256)), static_cast<uint8_t>(next_random(256))};
    }
    RenderScroll scroll;
    size_t count = 0;
    VideoBuffer painted = Painted(shown, next, false, true, &scroll, &count);
    ExpectSameRows(painted, next);
    std::vector<RenderChange> plain = Diff(shown, next);
    EXPECT_LE(count, plain.size()) << "round " << round;  // a scroll spares cells or is not made
    if (scroll.distance != 0) {
      scrolled++;
      EXPECT_LE(scroll.top + scroll.distance - 1, scroll.bottom);
      EXPECT_LT(scroll.bottom, shown.rows);
    }
  }
  EXPECT_GT(scrolled, 200);  // the rounds did exercise the scroll
}

TEST(RenderPlan, PointerCellDoesNotBreakTheScroll) {
  // The pointer's cell stays put while the text under it moves: the scroll is found on the
  // pages without it, and the pointer is repainted where it stands.
  MouseDriver mouse;
  mouse.used = true;
  mouse.hide_count = 0;
  MouseDriverMoveTo(&mouse, 27, 10);
  VideoBuffer shown_page = TextPage(7);
  VideoBuffer page = shown_page;
  ScrollText(&page, 1, 22, 1, 8);
  VideoBuffer shown;
  VideoBuffer next;
  RenderCompose(shown_page, mouse, &shown);
  RenderCompose(page, mouse, &next);
  RenderScroll scroll = RenderFindScroll(shown_page, page, Vacated);
  EXPECT_EQ(scroll, (RenderScroll{1, 22, 1}));
  std::vector<RenderChange> changes(RenderMaxChanges);
  size_t count = RenderScrolledDiff(shown, next, scroll, &Vacated, changes.data());
  VideoBuffer painted = shown;
  RenderApplyScroll(&painted, scroll, Vacated);
  for (size_t i = 0; i < count; i++)
    painted.cells[changes[i].row][changes[i].col] = changes[i].cell;
  ExpectSameRows(painted, next);
  // The new line, the pointer's cell and the cell it left behind, one row up.
  EXPECT_EQ(count, 40u + 2u);
}

namespace {

// A dumb terminal's window (rows 1 .. 23) of received text: line number first of each row, the
// row at the foot written up to partial cells, the rows below blank as the window leaves them.
VideoBuffer ReceivedLines(int first_line, int partial) {
  VideoBuffer page;
  page.rows = 25;
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < VideoColumns; col++) page.cells[row][col] = Vacated;
  }
  for (int row = 1; row <= 23; row++) {
    int line = first_line + row - 1;
    int length = row == 23 ? partial : 62;
    for (int col = 0; col < length; col++) {
      page.cells[row][col] = VideoCell{static_cast<uint8_t>(col < 6 ? '0' + (line >> (col * 2)) % 10
                                                                    : 'A' + (line * 3 + col) % 26),
                                       0x07};
    }
  }
  return page;
}

}  // namespace

TEST(RenderPlan, LineBeingWrittenAtTheFootMovesUpWithTheBand) {
  // Text arrives a few characters at a time: between two paints the line at the foot of the
  // window was completed, lines after it came and a new one was begun. The band takes the
  // unfinished row along, so that only its rest and the new text are painted, not the whole of
  // it again a row higher.
  struct Case {
    int partial_before, lines, partial_after;
  } cases[] = {
      {20, 1, 10},              // the line finished, a new one begun
      {1, 1, 61},               // nearly all of the line came
      {61, 1, 1},  {20, 2, 5},  // a whole line went by as well
      {40, 3, 0},               // lines finished, nothing begun yet
      {0, 1, 30},               // the foot was empty (the band may end above it: it costs the same)
  };
  for (const Case& c : cases) {
    VideoBuffer shown = ReceivedLines(100, c.partial_before);
    VideoBuffer next = ReceivedLines(100 + c.lines, c.partial_after);
    RenderScroll scroll;
    size_t count = 0;
    VideoBuffer painted = Painted(shown, next, false, true, &scroll, &count);
    ExpectSameRows(painted, next);
    if (c.partial_before > 0) {
      EXPECT_EQ(scroll, (RenderScroll{1, 23, c.lines}))
          << c.partial_before << " " << c.lines << " " << c.partial_after;
    }
    size_t text = static_cast<size_t>(62 - c.partial_before + 62 * (c.lines - 1) + c.partial_after);
    EXPECT_EQ(count, text) << c.partial_before << " " << c.lines << " " << c.partial_after;
  }
}

TEST(RenderPace, FloodHeldToThePaceLineRateAndQuietSpellsNot) {
  struct Case {
    const char* what;
    size_t bytes;          // each paint's output
    uint32_t interval_ms;  // the earliest each paint would go out after the last
    bool held;             // whether the pace spaced them
  } cases[] = {
      {"flood: a window repainted at each paint", 1600, 30, true},
      {"line rate: a few characters at each paint", 40, 30, false},
      {"a screen of its own now and then", 6000, 1000, false},
  };
  for (const Case& c : cases) {
    RenderPace pace;
    uint32_t now = 0xFFFFF000u;  // across the clock's wrap
    uint32_t start = now;
    size_t sent = 0;
    int paints = 0;
    int waited = 0;
    while (now - start < 10000) {
      uint32_t wait = RenderPaceWait(pace, now);
      if (wait > 0) {
        waited++;
        now += wait;
        continue;
      }
      RenderPaceSpent(&pace, now, c.bytes);
      sent += c.bytes;
      paints++;
      now += c.interval_ms;
    }
    uint32_t elapsed = now - start;
    EXPECT_LE(sent, RenderPaceBytesPerSecond * elapsed / 1000 + RenderPaceBurstBytes + c.bytes)
        << c.what;
    EXPECT_EQ(waited > 0, c.held) << c.what;
    if (c.held) {
      // Held to the pace, not below it.
      EXPECT_GE(sent + c.bytes, RenderPaceBytesPerSecond * elapsed / 1000) << c.what;
    } else {
      EXPECT_EQ(paints, static_cast<int>((elapsed + c.interval_ms - 1) / c.interval_ms)) << c.what;
    }
  }
  // After a flood, a quiet spell earns the burst back: the next paint goes out at once.
  RenderPace pace;
  uint32_t last = 0;
  for (uint32_t now = 0; now < 2000; now += 30) {
    if (RenderPaceWait(pace, now) != 0) continue;
    RenderPaceSpent(&pace, now, 1600);
    last = now;
  }
  EXPECT_GT(RenderPaceWait(pace, last), 0u);
  uint32_t refill_ms = 1000 * RenderPaceBurstBytes / RenderPaceBytesPerSecond;
  EXPECT_EQ(RenderPaceWait(pace, last + refill_ms + 100), 0u);
  RenderPaceSpent(&pace, last + refill_ms + 100, 1600);
  EXPECT_EQ(RenderPaceWait(pace, last + refill_ms + 130), 0u);  // the burst: more at once
}
