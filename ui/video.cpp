#include "ui/video.h"

#include <algorithm>

#include "pc/video.h"

// The page is one run of rows x 80 cells, as video memory is: a write that passes the end of a
// row carries on at the start of the next, and nothing is written past the last row.
static int PageCells() {
  return VideoPage().rows * VideoColumns;
}

// Index 165 is row 2, column 5. The index must lie below PageCells().
static VideoCell& CellAt(int index) {
  return VideoPage().cells[index / VideoColumns][index % VideoColumns];
}

static int CursorIndex() {
  const VideoBuffer& page = VideoPage();
  return page.cursor_row * VideoColumns + page.cursor_col;
}

// Cuts a rectangle to the page; false when nothing of it is left.
static bool ClipRect(int* top, int* left, int* bottom, int* right) {
  *top = std::max(*top, 0);
  *left = std::max(*left, 0);
  *bottom = std::min(*bottom, VideoPage().rows - 1);
  *right = std::min(*right, VideoColumns - 1);
  // A rectangle wholly off the page comes out inverted: on 25 rows, top 30 and bottom 32 become 30
  // and 24.
  return *top <= *bottom && *left <= *right;
}

static void BlankRow(int row, int left, int right, uint8_t attr) {
  for (int col = left; col <= right; ++col) VideoPage().cells[row][col] = VideoCell{' ', attr};
}

static void CopyRow(int to, int from, int left, int right) {
  VideoBuffer& page = VideoPage();
  // right is inclusive and std::copy wants one past the end, hence the + 1.
  std::copy(&page.cells[from][left], &page.cells[from][right] + 1, &page.cells[to][left]);
}

void VidSetCursor(int row, int col) {
  VideoBuffer& page = VideoPage();
  // Clamping here keeps CursorIndex on the page for the writers.
  page.cursor_row = std::clamp(row, 0, page.rows - 1);
  page.cursor_col = std::clamp(col, 0, VideoColumns - 1);
}

void VidGetCursor(int* row, int* col) {
  *row = VideoPage().cursor_row;
  *col = VideoPage().cursor_col;
}

void VidScrollUp(int lines, int top, int left, int bottom, int right, uint8_t attr) {
  if (!ClipRect(&top, &left, &bottom, &right)) return;
  // The height is that of the clipped part, so a count that covers what is visible clears it.
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;  // 0 (or more than the height) clears it
  for (int row = top; row + lines <= bottom; ++row) CopyRow(row, row + lines, left, right);
  for (int row = bottom - lines + 1; row <= bottom; ++row) BlankRow(row, left, right, attr);
}

void VidScrollDown(int lines, int top, int left, int bottom, int right, uint8_t attr) {
  if (!ClipRect(&top, &left, &bottom, &right)) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  // Goes from the bottom up for the same reason: rows 6 to 4 take 4 to 2, and 2 and 3 are blanked.
  for (int row = bottom; row - lines >= top; --row) CopyRow(row, row - lines, left, right);
  for (int row = top; row < top + lines; ++row) BlankRow(row, left, right, attr);
}

static uint8_t AttrHere() {
  const VideoBuffer& page = VideoPage();
  return page.cells[page.cursor_row][page.cursor_col].attr;
}

void VidScrollUpHere(int lines, int top, int left, int bottom, int right) {
  // The attribute is fetched before the scroll starts, which may overwrite the cell under the
  // cursor.
  VidScrollUp(lines, top, left, bottom, right, AttrHere());
}

void VidPutCell(uint8_t ch, uint8_t attr, int count) {
  // A negative count writes nothing. From column 78, a count of 4 fills 78 and 79, then columns 0
  // and 1 of the next row, if there is one.
  int end = std::min(CursorIndex() + std::max(count, 0), PageCells());
  for (int i = CursorIndex(); i < end; ++i) CellAt(i) = VideoCell{ch, attr};
}

void VidPuts(const char* text, uint8_t attr) {
  if (text == nullptr) return;
  int limit = PageCells();
  // Control characters are stored as cells like any others; text beyond the last cell is dropped.
  for (int i = CursorIndex(); *text != '\0' && i < limit; ++i, ++text)
    CellAt(i) = VideoCell{static_cast<uint8_t>(*text), attr};
}

void VidSetCursorShape(uint16_t shape) {
  VideoPage().cursor_shape = shape;
}

uint16_t VidGetCursorShape() {
  return VideoPage().cursor_shape;
}

int VidRows() {
  return VideoPage().rows;
}
