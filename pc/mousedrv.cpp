/*
 * Answers driver calls from a MouseDriver state that queued terminal reports keep up to date.
 * MouseQueueAdd turns presses and releases into held-button states; MouseQueueTake later moves
 * them into the MouseDriver, which MouseDriverCall reads and changes for the program. The two
 * pointer functions work out from that state which cell to redraw and how. Position changes end in
 * ClampPosition, which keeps x and y in range.
 */
#include "pc/mousedrv.h"

#include <algorithm>

static constexpr int MouseXMax = VideoColumns * MousePixelsPerCell - 1;

static void ClampPosition(MouseDriver* d) {
  d->x = std::clamp(d->x, 0, MouseXMax);
  d->y = std::clamp(d->y, d->y_min, d->y_max);
}

uint16_t MouseDriverCall(MouseDriver* d, int rows, uint16_t function, uint16_t* bx, uint16_t* cx,
                         uint16_t* dx) {
  if (!d->present) {
    if (function == MouseReset) return 0;
    if (function == MousePosition) *bx = 0;
    return function;
  }
  switch (function) {
    case MouseReset:  // reset: hidden, whole screen, the driver's own pointer
      d->hide_count = 1;
      d->y_min = 0;
      d->y_max = std::max(rows, 1) * MousePixelsPerCell - 1;
      d->screen_mask = MouseDefaultScreenMask;
      d->pointer_mask = MouseDefaultPointerMask;
      ClampPosition(d);
      *bx = 2;  // two buttons
      return 0xFFFF;
    case MouseShowPointer:
      // Hides add up but shows do not: two hides need two shows, while a show at 0 saves nothing
      // up.
      if (d->hide_count > 0) d->hide_count--;
      break;
    case MouseHidePointer:
      d->hide_count++;
      break;
    case MousePosition:
      *bx = d->buttons;
      *cx = static_cast<uint16_t>(d->x);
      *dx = static_cast<uint16_t>(d->y);
      break;
    case MouseMovePointer:
      // Read as signed, so 0xFFFF is -1 and clamps to 0 instead of the far edge.
      d->x = static_cast<int16_t>(*cx);
      d->y = static_cast<int16_t>(*dx);
      ClampPosition(d);
      break;
    case MouseVerticalRange: {
      int low = static_cast<int16_t>(*cx);
      int high = static_cast<int16_t>(*dx);
      if (low > high) std::swap(low, high);
      // Keeps y_min <= y_max, which std::clamp requires: -16 to -8 becomes 0 to 0.
      d->y_min = std::max(low, 0);
      d->y_max = std::max(high, d->y_min);
      ClampPosition(d);
      break;
    }
    case MouseTextPointer:
      if (*bx == 0) {  // software text pointer; 1 asks for the hardware cursor, kept as is
        d->screen_mask = *cx;
        d->pointer_mask = *dx;
      }
      break;
    default:
      break;
  }
  return function;
}

void MouseDriverMoveTo(MouseDriver* d, int col, int row) {
  d->x = col * MousePixelsPerCell;
  d->y = row * MousePixelsPerCell;
  ClampPosition(d);
}

bool MouseDriverPointerCell(const MouseDriver& d, int rows, int* row, int* col) {
  if (!d.present || !d.used || d.hide_count != 0) return false;
  *row = d.y / MousePixelsPerCell;
  *col = d.x / MousePixelsPerCell;
  return *row >= 0 && *row < rows && *col >= 0 && *col < VideoColumns;
}

VideoCell MouseDriverPointerLook(const MouseDriver& d, VideoCell cell) {
  uint16_t word = static_cast<uint16_t>(cell.attr << 8 | cell.ch);
  // With the default masks, 'A' in attribute 0x07 is 0x0741; the AND leaves it and the XOR gives
  // 0x7041.
  word = static_cast<uint16_t>((word & d.screen_mask) ^ d.pointer_mask);
  return VideoCell{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

void MouseQueueAdd(MouseQueue* queue, int col, int row, uint16_t pressed, uint16_t released,
                   int rows) {
  bool on_page = col >= 0 && col < VideoColumns && row >= 0 && row < rows;
  if (!on_page) pressed = 0;
  // Later reports stay right without the oldest, as each carries the whole held state, not a
  // change.
  if (queue->reports.size() >= MouseQueueMax) queue->reports.pop_front();
  if (pressed & released) {  // a whole click in one report: the press first
    queue->reports.push_back(MouseReport{col, row, static_cast<uint16_t>(queue->held | pressed)});
  }
  queue->held = static_cast<uint16_t>((queue->held | pressed) & ~released);
  queue->reports.push_back(MouseReport{col, row, queue->held});
}

void MouseQueueTake(MouseQueue* queue, MouseDriver* d) {
  while (!queue->reports.empty()) {
    MouseReport report = queue->reports.front();
    queue->reports.pop_front();
    MouseDriverMoveTo(d, report.col, report.row);
    bool changed = report.buttons != d->buttons;
    d->buttons = report.buttons;
    // Leaves a release that follows a press for the next take.
    if (changed) break;
  }
}
