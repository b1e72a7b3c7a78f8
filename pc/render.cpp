#include "pc/render.h"

#include <algorithm>
#include <cstring>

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
