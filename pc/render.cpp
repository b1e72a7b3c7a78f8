#include "pc/render.h"

#include <algorithm>
#include <cstring>

// What sending a scroll costs (region, position, index, region back), counted in cells painted.
static constexpr int ScrollCostCells = 16;
// Stands for the blanks of a terminal that leaves none known (a NUL on black is what no screen
// writes as a blank): a vacated row then differs from almost any row.
static constexpr VideoCell UnknownBlank{0, 0};

void RenderCompose(const VideoBuffer& page, const MouseDriver& mouse, VideoBuffer* next) {
  *next = page;
  int row = 0;
  int col = 0;
  if (MouseDriverPointerCell(mouse, page.rows, &row, &col)) {
    next->cells[row][col] = MouseDriverPointerLook(mouse, page.cells[row][col]);
  }
}

size_t RenderDiff(const VideoBuffer& shown, const VideoBuffer& next, bool full,
                  RenderChange* changes) {
  size_t count = 0;
  int rows = std::clamp(next.rows, 0, VideoMaxRows);
  full = full || shown.rows != next.rows;
  for (int row = 0; row < rows; row++) {
    if (!full && std::memcmp(shown.cells[row], next.cells[row], sizeof next.cells[row]) == 0) {
      continue;
    }
    for (int col = 0; col < VideoColumns; col++) {
      if (full || !(shown.cells[row][col] == next.cells[row][col])) {
        changes[count++] = RenderChange{static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                                        next.cells[row][col]};
      }
    }
  }
  return count;
}

static bool RowsEqual(const VideoBuffer& a, int a_row, const VideoBuffer& b, int b_row) {
  return std::memcmp(a.cells[a_row], b.cells[b_row], sizeof a.cells[a_row]) == 0;
}

// Cells of row a_row of a that differ from row b_row of b.
static int CellsDiffering(const VideoBuffer& a, int a_row, const VideoBuffer& b, int b_row) {
  if (RowsEqual(a, a_row, b, b_row)) return 0;
  int count = 0;
  for (int col = 0; col < VideoColumns; col++) {
    if (!(a.cells[a_row][col] == b.cells[b_row][col])) count++;
  }
  return count;
}

RenderScroll RenderFindScroll(const VideoBuffer& shown, const VideoBuffer& next,
                              VideoCell vacated) {
  RenderScroll best;
  if (shown.rows != next.rows) return best;
  int rows = std::clamp(next.rows, 0, VideoMaxRows);
  int in_place[VideoMaxRows];      // cells of next's row that differ where it stands
  int from_vacated[VideoMaxRows];  // cells of next's row that differ from a vacated row
  VideoBuffer vacated_row;
  std::fill(std::begin(vacated_row.cells[0]), std::end(vacated_row.cells[0]), vacated);
  int foot_sums[VideoMaxRows + 1];  // sums of in_place less from_vacated over the rows above
  foot_sums[0] = 0;
  for (int row = 0; row < rows; row++) {
    in_place[row] = CellsDiffering(next, row, shown, row);
    from_vacated[row] = CellsDiffering(next, row, vacated_row, 0);
    foot_sums[row + 1] = foot_sums[row] + in_place[row] - from_vacated[row];
  }
  // For each distance at which some row of next stands whole in shown, distance rows lower: a
  // band top .. bottom scrolled by distance leaves rows top .. bottom - distance showing the rows
  // distance lower, which spares the cells of each that differ where it stands less those that
  // differ from the row it came from (all of them for a row that moved whole; the start of a row
  // that was still being written spares a part); the vacated rows at the band's foot need the
  // cells that differ from blanks instead of those that differ where they stand. For each bottom,
  // the best top is the one with the largest sum of the moved rows' savings above it.
  int best_gain = 0;
  for (int distance = 1; distance < rows; distance++) {
    bool any_whole = false;
    for (int row = 0; row + distance < rows && !any_whole; row++) {
      any_whole = in_place[row] != 0 && RowsEqual(next, row, shown, row + distance);
    }
    if (!any_whole) continue;
    // run: the best sum of savings of moved rows top .. row, and its top.
    int run = 0;
    int run_top = -1;
    for (int moved = 0; moved + distance < rows; moved++) {
      int saving = in_place[moved] - CellsDiffering(next, moved, shown, moved + distance);
      if (run_top < 0 || run <= 0) {
        run = saving;
        run_top = moved;
      } else {
        run += saving;
      }
      int bottom = moved + distance;
      int gain = run + foot_sums[bottom + 1] - foot_sums[moved + 1];
      if (gain > best_gain + ScrollCostCells) {
        best_gain = gain - ScrollCostCells;
        best = RenderScroll{run_top, bottom, distance};
      }
    }
  }
  return best;
}

void RenderApplyScroll(VideoBuffer* page, const RenderScroll& scroll, VideoCell vacated) {
  if (scroll.distance <= 0) return;
  int top = std::clamp(scroll.top, 0, VideoMaxRows - 1);
  int bottom = std::clamp(scroll.bottom, top, VideoMaxRows - 1);
  int distance = std::min(scroll.distance, bottom - top + 1);
  std::memmove(page->cells[top], page->cells[top + distance],
               sizeof page->cells[0] * static_cast<size_t>(bottom - top + 1 - distance));
  for (int row = bottom - distance + 1; row <= bottom; row++) {
    std::fill(std::begin(page->cells[row]), std::end(page->cells[row]), vacated);
  }
}

size_t RenderPlan(const VideoBuffer& shown, const VideoBuffer& next, bool full, bool can_scroll,
                  const VideoCell* vacated, RenderScroll* scroll, RenderChange* changes) {
  *scroll = RenderScroll{};
  full = full || shown.rows != next.rows;
  if (full || !can_scroll) return RenderDiff(shown, next, full, changes);
  *scroll = RenderFindScroll(shown, next, vacated != nullptr ? *vacated : UnknownBlank);
  return RenderScrolledDiff(shown, next, *scroll, vacated, changes);
}

size_t RenderScrolledDiff(const VideoBuffer& shown, const VideoBuffer& next,
                          const RenderScroll& scroll, const VideoCell* vacated,
                          RenderChange* changes) {
  if (scroll.distance == 0 || shown.rows != next.rows) {
    return RenderDiff(shown, next, shown.rows != next.rows, changes);
  }
  VideoBuffer scrolled = shown;
  RenderApplyScroll(&scrolled, scroll, vacated != nullptr ? *vacated : UnknownBlank);
  size_t count = 0;
  int rows = std::clamp(next.rows, 0, VideoMaxRows);
  int first_vacated = scroll.bottom - scroll.distance + 1;
  for (int row = 0; row < rows; row++) {
    bool unknown = vacated == nullptr && row >= first_vacated && row <= scroll.bottom;
    for (int col = 0; col < VideoColumns; col++) {
      if (unknown || !(scrolled.cells[row][col] == next.cells[row][col])) {
        changes[count++] = RenderChange{static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                                        next.cells[row][col]};
      }
    }
  }
  return count;
}

// The credit at now_ms: what was left, and what the time since earned, up to a burst.
static int64_t CreditAt(const RenderPace& pace, uint32_t now_ms) {
  if (!pace.started) return RenderPaceBurstBytes;
  int64_t earned = static_cast<int64_t>(now_ms - pace.at_ms) * RenderPaceBytesPerSecond / 1000;
  return std::min<int64_t>(pace.credit + earned, RenderPaceBurstBytes);
}

uint32_t RenderPaceWait(const RenderPace& pace, uint32_t now_ms) {
  int64_t credit = CreditAt(pace, now_ms);
  if (credit >= 0) return 0;
  return static_cast<uint32_t>((-credit * 1000 + RenderPaceBytesPerSecond - 1) /
                               RenderPaceBytesPerSecond);
}

void RenderPaceSpent(RenderPace* pace, uint32_t now_ms, size_t bytes) {
  pace->credit = CreditAt(*pace, now_ms) - static_cast<int64_t>(bytes);
  pace->at_ms = now_ms;
  pace->started = true;
}

bool RenderCursorChanged(const VideoBuffer& shown, const VideoBuffer& next) {
  return shown.cursor_row != next.cursor_row || shown.cursor_col != next.cursor_col ||
         RenderCursorStyleOf(shown.cursor_shape) != RenderCursorStyleOf(next.cursor_shape);
}

RenderCursorStyle RenderCursorStyleOf(uint16_t shape) {
  if (shape & 0x2000) return RenderCursorHidden;
  int start = (shape >> 8) & 0x1F;
  int end = shape & 0x1F;
  if (start > end) return RenderCursorHidden;  // the adapters show no cursor for such a shape
  return start >= 4 ? RenderCursorUnderline : RenderCursorBlock;
}

bool RenderBrightColours(const RenderColours& terminal) {
  return !terminal.monochrome && terminal.colours >= 16 && terminal.pairs >= 16 * 8 + 1;
}

RenderStyle RenderStyleOf(uint8_t attr, const RenderColours& terminal) {
  RenderStyle style;
  int fg = attr & 0x07;
  int bg = (attr >> 4) & 0x07;
  bool bright = (attr & 0x08) != 0;
  style.blink = (attr & 0x80) != 0;
  if (terminal.monochrome || terminal.pairs < 64 || terminal.colours < 8) {
    style.fg = 7;
    style.bg = 0;
    style.pair = 0;
    style.bold = bright;
    style.reverse = bg != 0;
    style.underline = fg == 1 && bg == 0;
    style.invisible = fg == 0 && bg == 0;
    return style;
  }
  style.bg = PcToTerminalColour[bg];
  if (RenderBrightColours(terminal)) {
    style.fg = static_cast<short>(PcToTerminalColour[fg] + (bright ? 8 : 0));
    style.pair = 1 + style.bg * 16 + style.fg;
    return style;
  }
  style.fg = PcToTerminalColour[fg];
  style.bold = bright;
  // 64 combinations in pairs 0 to 63: light grey on black is the terminal's pair 0.
  int index = style.bg * 8 + style.fg;
  constexpr int DefaultIndex = 0 * 8 + 7;
  style.pair = index == DefaultIndex ? 0 : (index < DefaultIndex ? index + 1 : index);
  return style;
}
