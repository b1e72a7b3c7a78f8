#include "ui/window.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "pc/system.h"
#include "pc/video.h"
#include "ui/mouse.h"
#include "ui/video.h"

// Double-line box drawing characters of code page 437.
constexpr uint8_t BoxTopLeft = 0xC9;
constexpr uint8_t BoxTopRight = 0xBB;
constexpr uint8_t BoxBottomLeft = 0xC8;
constexpr uint8_t BoxBottomRight = 0xBC;
constexpr uint8_t BoxHorizontal = 0xCD;
constexpr uint8_t BoxVertical = 0xBA;

constexpr int CellBytes = 2;

// The open windows, oldest first; WindowList[0] is the base window of ScreenInit.
static TextWindow* WindowList[WindowListSize];
static int WindowListCount = 0;
// Text rows of the screen when ScreenInit found it; closing the last window restores them.
static int StartRows = 25;

[[noreturn]] static void AllocationFailure();
static int SavedRows(const TextWindow& w);
static void CopySaved(TextWindow* w, bool restore);
static void DrawBorder(const TextWindow& w);
static bool BorderShown(const TextWindow& w);

bool ScreenInit(uint8_t attr, bool want_43) {
  StartRows = VidRows();
  bool got_43 = want_43 && VideoSetRows(43) == 43;
  WindowListCount = 0;
  WinOpen(0, 0, VidRows(), VideoColumns, 0, attr, attr);
  return got_43;
}

// The list has room for WindowListSize windows. A window opened beyond that works like any other
// (it saves, writes and restores its cells) but is not listed: it never becomes the window the
// cursor returns to, and WinCloseAll leaves it to its owner, who closes it before the windows under
// it as every caller does.
TextWindow* WinOpen(int top, int left, int height, int width, int bordered, uint8_t border_attr,
                    uint8_t text_attr) {
  bool ring = bordered != 0;
  int64_t save_rows = std::max<int64_t>(0, int64_t{height} + (ring ? 2 : 0));
  int64_t save_cols = std::max<int64_t>(0, int64_t{width} + (ring ? 2 : 0));
  int64_t save_top = ring && top > 0 ? int64_t{top} - 1 : top;
  int64_t save_left = ring && left > 0 ? int64_t{left} - 1 : left;
  int64_t save_cells = save_rows * save_cols;

  TextWindow* w = new (std::nothrow) TextWindow;
  VideoCell* saved = nullptr;
  if (w != nullptr && save_cols * CellBytes <= std::numeric_limits<int>::max() &&
      static_cast<uint64_t>(save_cells) <= std::numeric_limits<size_t>::max() / sizeof(VideoCell))
    saved = new (std::nothrow) VideoCell[static_cast<size_t>(save_cells)];
  if (saved == nullptr) {
    delete w;
    AllocationFailure();
  }

  if (WindowListCount < WindowListSize) WindowList[WindowListCount++] = w;

  w->saved = saved;
  w->cur_row = 0;
  w->cur_col = 0;
  w->height = height;
  w->width = width;
  w->top = top;
  w->left = left;
  w->border_attr = border_attr;
  w->text_attr = text_attr;
  w->bordered = ring ? 1 : 0;
  w->save_row_bytes = static_cast<int>(save_cols * CellBytes);
  int64_t offset = (save_top * VideoColumns + save_left) * CellBytes;
  w->save_offset = static_cast<int>(std::clamp<int64_t>(offset, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));

  MouseHide();
  CopySaved(w, false);
  VidScrollUp(0, top, left, top + height - 1, left + width - 1, text_attr);
  if (ring) DrawBorder(*w);
  WinGoto(w, 0, 0);
  MouseShow();
  return w;
}

void WinClose(TextWindow* w) {
  if (w == nullptr) return;
  MouseHide();
  CopySaved(w, true);
  delete[] w->saved;
  w->saved = nullptr;

  TextWindow** end = WindowList + WindowListCount;
  TextWindow** found = std::find(WindowList, end, w);
  if (found != end) {
    std::copy(found + 1, end, found);
    --WindowListCount;
    if (WindowListCount == 0) {
      VideoSetRows(StartRows);
      VidScrollUpHere(0, 0, 0, VidRows() - 1, VideoColumns - 1);
      VidSetCursor(0, 0);
    }
  }
  if (WindowListCount > 0) {
    TextWindow* last = WindowList[WindowListCount - 1];
    WinGoto(last, last->cur_row, last->cur_col);
  }
  delete w;
  MouseShow();
}

void WinCloseAll() {
  while (WindowListCount > 0) WinClose(WindowList[WindowListCount - 1]);
}

void WinClear(TextWindow* w) {
  if (w == nullptr) return;
  MouseHide();
  WinGoto(w, 0, 0);
  VidScrollUp(w->height, w->top, w->left, w->top + w->height - 1, w->left + w->width - 1,
              w->text_attr);
  WinGoto(w, 0, 0);
  MouseShow();
}

void WinClearEol(TextWindow* w) {
  if (w == nullptr) return;
  MouseHide();
  WinGoto(w, w->cur_row, w->cur_col);
  int row = 0, col = 0;
  VidGetCursor(&row, &col);
  VidScrollUp(0, row, col, row, w->left + w->width - 1, w->text_attr);
  MouseShow();
}

// Past the last row or column the position stops at it; before the first it stops at 0, so the
// cursor never leaves the interior.
void WinGoto(TextWindow* w, int row, int col) {
  if (w == nullptr) return;
  w->cur_row = std::max(std::min(row, w->height - 1), 0);
  w->cur_col = std::max(std::min(col, w->width - 1), 0);
  VidSetCursor(w->top + w->cur_row, w->left + w->cur_col);
}

void WinWhere(const TextWindow* w, int* row, int* col) {
  *row = w->cur_row;
  *col = w->cur_col;
}

// A title or footer sits on the border ring, so it is written only when the ring is on the screen.
static void BorderText(TextWindow* w, const char* text, int row) {
  if (w == nullptr || text == nullptr || !BorderShown(*w)) return;
  int length = static_cast<int>(std::strlen(text));
  if (length == 0 || length > w->width) return;
  MouseHide();
  int cursor_row = 0, cursor_col = 0;
  VidGetCursor(&cursor_row, &cursor_col);
  VidSetCursor(row, w->left + (w->width - length) / 2);
  VidPuts(text, w->border_attr);
  VidSetCursor(cursor_row, cursor_col);
  MouseShow();
}

void WinTitle(TextWindow* w, const char* text) {
  if (w != nullptr) BorderText(w, text, w->top - 1);
}

void WinFooter(TextWindow* w, const char* text) {
  if (w != nullptr) BorderText(w, text, w->top + w->height);
}

int WinCount() {
  return WindowListCount;
}

void TrimRight(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  text[length] = '\0';
}

void TrimLeft(char* text) {
  size_t blanks = std::strspn(text, " ");
  if (blanks > 0) std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
}

// Nothing is restored: the message stays at the cursor as the program ends. The terminal is given
// back as the program ends, so the message also goes to standard output, where the user sees it.
static void AllocationFailure() {
  static const char message[] = "Window Memory Allocation Error..Aborting\n\r";
  VidPuts(message, 7);
  PcScreenStop();
  std::fputs(message, stdout);
  PcExit(255);
}

static int SavedRows(const TextWindow& w) {
  return std::max(0, w.height + (w.bordered ? 2 : 0));
}

// The saved region is SavedRows rows of save_row_bytes bytes, one video row (80 cells) apart,
// from save_offset on. As in video memory a row that runs past column 79 goes on in the next
// screen row; cells that lie off the page are neither read nor written.
static void CopySaved(TextWindow* w, bool restore) {
  int64_t row_cells = w->save_row_bytes / CellBytes;
  int64_t first = w->save_offset / CellBytes;
  int64_t page_cells = int64_t{VidRows()} * VideoColumns;
  VideoBuffer& page = VideoPage();
  for (int64_t r = 0; r < SavedRows(*w); ++r) {
    int64_t start = first + r * VideoColumns;
    int64_t from = std::max<int64_t>(0, -start);
    int64_t to = std::min(row_cells, page_cells - start);
    for (int64_t c = from; c < to; ++c) {
      int64_t index = start + c;
      VideoCell& cell = page.cells[index / VideoColumns][index % VideoColumns];
      VideoCell& kept = w->saved[r * row_cells + c];
      if (restore)
        cell = kept;
      else
        kept = cell;
    }
  }
}

static bool BorderShown(const TextWindow& w) {
  return w.bordered && w.top > 0 && w.left > 0 && w.top + w.height < VidRows() &&
         w.left + w.width < VideoColumns;
}

static void DrawBorder(const TextWindow& w) {
  if (!BorderShown(w)) return;
  int right = w.left + w.width;
  int bottom = w.top + w.height;
  VidSetCursor(w.top - 1, w.left - 1);
  VidPutCell(BoxTopLeft, w.border_attr, 1);
  VidSetCursor(w.top - 1, w.left);
  VidPutCell(BoxHorizontal, w.border_attr, w.width);
  VidSetCursor(w.top - 1, right);
  VidPutCell(BoxTopRight, w.border_attr, 1);
  for (int row = w.top; row < bottom; ++row) {
    VidSetCursor(row, w.left - 1);
    VidPutCell(BoxVertical, w.border_attr, 1);
    VidSetCursor(row, right);
    VidPutCell(BoxVertical, w.border_attr, 1);
  }
  VidSetCursor(bottom, w.left - 1);
  VidPutCell(BoxBottomLeft, w.border_attr, 1);
  VidSetCursor(bottom, w.left);
  VidPutCell(BoxHorizontal, w.border_attr, w.width);
  VidSetCursor(bottom, right);
  VidPutCell(BoxBottomRight, w.border_attr, 1);
}
