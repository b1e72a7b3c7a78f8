#pragma once
// Text windows over the 80-column screen. A TextWindow saves the cells it covers (with its border
// ring when bordered) when it opens and puts them back when it closes; windows stack and close
// newest first. Window operations take coordinates inside the window's interior, (0, 0) at its
// top left. The window list holds WindowListSize windows, the base window of ScreenInit
// included; a window opened beyond that works like any other but is not listed.

#include <cstddef>
#include <cstdint>

#include "pc/video.h"

constexpr int WindowListSize = 15;

struct TextWindow {
  VideoCell* saved = nullptr;
  int cur_row = 0;
  int cur_col = 0;
  int height = 0;
  int width = 0;
  int top = 0;
  int left = 0;
  uint8_t border_attr = 0;
  uint8_t text_attr = 0;
  int bordered = 0;
  int save_row_bytes = 0;
  int save_offset = 0;
  // Called with the window's top row just before text scrolls it off the top, when set.
  void (*scrolled_off)(const VideoCell* cells, int count) = nullptr;
};

// Sets up the screen (43 rows when asked and possible) and opens the base window. Returns true
// when 43 rows were asked for and set.
bool ScreenInit(uint8_t attr, bool want_43);
TextWindow* WinOpen(int top, int left, int height, int width, int bordered, uint8_t border_attr,
                    uint8_t text_attr);
void WinClose(TextWindow* w);
void WinCloseAll();
void WinClear(TextWindow* w);
void WinClearEol(TextWindow* w);
// Moves the window cursor, kept inside the interior, and the hardware cursor with it.
void WinGoto(TextWindow* w, int row, int col);
void WinWhere(const TextWindow* w, int* row, int* col);
void WinPutc(TextWindow* w, uint8_t ch, bool raw);
// count bytes as WinPutc(w, byte, false) writes them one after the other, with the mouse pointer
// hidden and the hardware cursor placed once for all of them: received text, a block at a time.
void WinWrite(TextWindow* w, const uint8_t* bytes, size_t count);
void WinPuts(TextWindow* w, const char* text);
void WinPutsAttr(TextWindow* w, const char* text, uint8_t attr);
void WinTitle(TextWindow* w, const char* text);
void WinFooter(TextWindow* w, const char* text);
// Number of windows in the window list now.
int WinCount();

void TrimRight(char* text);
void TrimLeft(char* text);
