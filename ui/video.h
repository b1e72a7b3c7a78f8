#pragma once
// The BIOS video services on the text page (video page 0) and the direct writer into video
// memory. Screen coordinates; none moves the cursor unless said.

#include <cstdint>

void VidSetCursor(int row, int col);
void VidGetCursor(int* row, int* col);
// Scrolls the rectangle up or down by lines (0 clears it), filling with blanks in attr.
void VidScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr);
void VidScrollDown(int lines, int top, int left, int bottom, int right, uint8_t attr);
// Scrolls up as VidScrollUp, filling with the attribute of the cell under the cursor.
void VidScrollUpHere(int lines, int top, int left, int bottom, int right);
// count copies of the cell at the cursor and to its right.
void VidPutCell(uint8_t ch, uint8_t attr, int count);
// The string into consecutive cells from the cursor, no interpretation; the cursor stays.
void VidPuts(const char* text, uint8_t attr);
void VidSetCursorShape(uint16_t shape);
uint16_t VidGetCursorShape();
// Rows of the screen now (25 or 43).
int VidRows();
