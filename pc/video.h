#pragma once
// The PC text page. VideoPage() is the one screen of the program: 80 columns by 25 or 43 rows of
// (code page 437 character, attribute) cells, the hardware cursor and its shape. Everything the
// program shows is written here; the platform backend shows it in the user's terminal. Rows and
// columns count from 0 at the top left.

#include <cstdint>

constexpr int VideoColumns = 80;
constexpr int VideoMaxRows = 43;

// Cursor shapes, as the BIOS cursor-shape call takes them (start and end scan line).
constexpr uint16_t CursorUnderline = 0x0607;
constexpr uint16_t CursorBlock = 0x0007;
constexpr uint16_t CursorHidden = 0x2000;

struct VideoCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const VideoCell&) const = default;
};

struct VideoBuffer {
  int rows = 25;  // 25 or 43
  VideoCell cells[VideoMaxRows][VideoColumns];
  int cursor_row = 0;
  int cursor_col = 0;
  uint16_t cursor_shape = CursorUnderline;
};

// The screen page. Writers change it directly; the backend notices changes on its own.
VideoBuffer& VideoPage();

// True when the display is monochrome: a terminal without colours, or NO_COLOR set.
bool VideoMonochrome();

// Asks for 25 or 43 rows; returns the row count now in effect (43 only when the terminal has at
// least 43 rows). The cells of rows that come into use are blanks in attribute 7.
int VideoSetRows(int rows);

// Makes the terminal catch up with the page now (the backend also does so by itself whenever the
// program waits, and at a bounded rate while it is busy).
void VideoFlush();

// Sounds the terminal bell.
void VideoBeep();
