#pragma once
// The state and calls of the mouse driver interface (functions 0 to 10), shared by the platform
// backends: the pointer's position in the driver's pixels (8 per character cell), its show/hide
// counter, the vertical range and the text pointer's masks. A backend feeds in where the pointer is
// and which buttons are down; PcMouseInt is MouseDriverCall on that state.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/mouse.h"
#include "pc/video.h"

// The driver's own text pointer: the cell's colours inverted, the character kept.
constexpr uint16_t MouseDefaultScreenMask = 0x77FF;
constexpr uint16_t MouseDefaultPointerMask = 0x7700;

struct MouseDriver {
  bool present = true;  // the terminal reports the mouse
  bool used = false;    // a report has come from it: only then is the pointer drawn
  int hide_count = 1;   // the pointer shows while this is 0; a reset hides it
  int x = 0;            // pixels
  int y = 0;
  int y_min = 0;
  int y_max = 25 * MousePixelsPerCell - 1;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
  uint16_t screen_mask = MouseDefaultScreenMask;
  uint16_t pointer_mask = MouseDefaultPointerMask;
};

// One driver call on d for a screen of rows text rows: functions 0, 1, 2, 3, 4, 8 and 10; any
// other does nothing. Without a driver function 0 answers 0, function 3 reports no buttons, and
// the rest do nothing. Returns the driver's AX.
uint16_t MouseDriverCall(MouseDriver* d, int rows, uint16_t function, uint16_t* bx, uint16_t* cx,
                         uint16_t* dx);

// The physical pointer is over the cell (col, row); kept inside the driver's ranges.
void MouseDriverMoveTo(MouseDriver* d, int col, int row);

// True when the pointer is to be drawn, with its cell in *row, *col: the driver shows it and the
// mouse has been used in this terminal (a pointer nobody moved would only hide a cell).
bool MouseDriverPointerCell(const MouseDriver& d, int rows, int* row, int* col);

// A page cell as it shows under the pointer: (cell AND screen mask) XOR pointer mask, the
// attribute in the high byte.
VideoCell MouseDriverPointerLook(const MouseDriver& d, VideoCell cell);

// Reports from the terminal wait here in order until the program asks where the pointer is, so a
// press and its release that arrive between two asks are both seen.
struct MouseReport {
  int col = 0;
  int row = 0;
  uint16_t buttons = 0;  // held after this report
};
struct MouseQueue {
  std::deque<MouseReport> reports;
  uint16_t held = 0;  // the buttons as the terminal last reported them
};
constexpr size_t MouseQueueMax = 4096;

// A report: the pointer at (col, row) and the buttons that went down and up with it. A press off
// the page (rows text rows) is nobody's click and is ignored; a release always counts.
void MouseQueueAdd(MouseQueue* queue, int col, int row, uint16_t pressed, uint16_t released,
                   int rows);

// Applies the waiting reports to d up to and including the first that changes the buttons.
void MouseQueueTake(MouseQueue* queue, MouseDriver* d);
