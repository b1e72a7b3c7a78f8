/*
 * Resizes the text page in place and reads its rows back as UTF-8.
 */
#include "pc/page.h"

#include <algorithm>

#include "pc/cp437.h"

int PageSetRows(VideoBuffer* page, int wanted, int available) {
  int rows = (wanted >= VideoMaxRows && available >= VideoMaxRows) ? VideoMaxRows : 25;
  // Runs only when the page grows: from 25 to 43 it blanks rows 25 to 42, so page->rows must still
  // hold the old count.
  for (int row = page->rows; row < rows; row++) {
    std::fill(std::begin(page->cells[row]), std::end(page->cells[row]), VideoCell{' ', 0x07});
  }
  page->rows = rows;
  page->cursor_row = std::clamp(page->cursor_row, 0, rows - 1);
  page->cursor_col = std::clamp(page->cursor_col, 0, VideoColumns - 1);
  return rows;
}

std::string PageRowText(const VideoBuffer& page, int row) {
  std::string text;
  if (row < 0 || row >= page.rows || row >= VideoMaxRows) return text;
  for (const VideoCell& cell : page.cells[row]) Cp437AppendUtf8(&text, cell.ch);
  return text;
}
