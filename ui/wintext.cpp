// Text output into a window: single characters with their control meanings, and strings written
// as runs of printable text with the control bytes between them.

#include "ui/window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/ascii.h"
#include "pc/video.h"
#include "ui/mouse.h"
#include "ui/video.h"

constexpr int TabStep = 4;
constexpr int RunMax = VideoColumns;

// One run of printable text on its way to the screen.
static char RunBuffer[RunMax + 1];

static bool Usable(const TextWindow* w) {
  return w != nullptr && w->height > 0 && w->width > 0;
}

static void PlaceCursor(TextWindow* w) {
  WinGoto(w, w->cur_row, w->cur_col);
}

static void ScrollUpOne(TextWindow* w) {
  if (w->scrolled_off != nullptr) w->scrolled_off(&VideoPage().cells[w->top][w->left], w->width);
  VidScrollUp(1, w->top, w->left, w->top + w->height - 1, w->left + w->width - 1, w->text_attr);
}

// Past the right edge the window's cursor goes to the start of the next row, scrolling at the
// bottom; the hardware cursor is left where it is.
static void WrapQuietly(TextWindow* w) {
  if (w->cur_col >= w->width) {
    w->cur_col = 0;
    w->cur_row++;
    if (w->cur_row >= w->height) {
      w->cur_row = w->height - 1;
      ScrollUpOne(w);
    }
  }
}

// The same, the hardware cursor following.
static void Wrap(TextWindow* w) {
  WrapQuietly(w);
  PlaceCursor(w);
}

static void PutGlyph(TextWindow* w, uint8_t ch) {
  PlaceCursor(w);
  VidPutCell(ch, w->text_attr, 1);
  w->cur_col++;
  Wrap(w);
}

static void Tab(TextWindow* w) {
  w->cur_col += TabStep - w->cur_col % TabStep;
  Wrap(w);
}

static void Backspace(TextWindow* w) {
  w->cur_col--;
  if (w->cur_col < 0) {
    if (w->cur_row > 0) {
      w->cur_row--;
      w->cur_col = w->width - 1;
    } else {
      w->cur_col = 0;
    }
  }
  PlaceCursor(w);
  VidPutCell(' ', w->text_attr, 1);
}

static void LineFeed(TextWindow* w) {
  w->cur_row++;
  if (w->cur_row >= w->height) {
    w->cur_row = w->height - 1;
    ScrollUpOne(w);
  }
  PlaceCursor(w);
}

static void Control(TextWindow* w, uint8_t ch) {
  switch (ch) {
    case NUL:
      break;
    case CR:
      w->cur_col = 0;
      PlaceCursor(w);
      break;
    case LF:
      LineFeed(w);
      break;
    case BS:
      Backspace(w);
      break;
    case BEL:
      VideoBeep();
      break;
    case TAB:
      Tab(w);
      break;
    default:
      PutGlyph(w, ch);
      break;
  }
}

void WinPutc(TextWindow* w, uint8_t ch, bool raw) {
  if (!Usable(w)) return;
  MouseHide();
  if (!raw)
    Control(w, ch);
  else if (ch == TAB)
    Tab(w);
  else
    PutGlyph(w, ch);
  MouseShow();
}

void WinWrite(TextWindow* w, const uint8_t* bytes, size_t count) {
  if (!Usable(w) || count == 0) return;
  MouseHide();
  VideoBuffer& page = VideoPage();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t ch = bytes[i];
    if (ch <= CR && (ch == NUL || ch == BEL || ch == BS || ch == TAB || ch == LF || ch == CR)) {
      Control(w, ch);
      continue;
    }
    // A character where the cursor would stand (clamped to the page, as the cursor is), then on
    // as PutGlyph goes: the cursor itself is placed at the end.
    const int row = std::clamp(w->top + w->cur_row, 0, page.rows - 1);
    const int col = std::clamp(w->left + w->cur_col, 0, VideoColumns - 1);
    page.cells[row][col] = VideoCell{ch, w->text_attr};
    w->cur_col++;
    WrapQuietly(w);
  }
  PlaceCursor(w);
  MouseShow();
}

static bool EndsRun(uint8_t ch) {
  return ch == LF || ch == CR || ch == TAB || ch == BEL || ch == BS || ch == DLE;
}

static bool FollowsRun(uint8_t ch) {
  return ch == LF || ch == CR || ch == TAB || ch == BEL || ch == BS;
}

// The string goes out in runs of at most the room left on the row. A run stops before a control
// byte, or takes a DLE and the byte after it as two characters. A run that fills the row ends with
// CR LF, and a CR, LF or TAB right after it is then dropped, so a line of exactly the window's
// width followed by CR LF moves down one line, not two. When a row ends between a DLE and its byte,
// that byte still shows as a character at the start of the next row.
void WinPuts(TextWindow* w, const char* text) {
  if (!Usable(w) || text == nullptr || text[0] == '\0') return;
  MouseHide();
  PlaceCursor(w);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  bool quoted_first = false;
  while (*p != NUL) {
    int room = std::min(w->width - w->cur_col, RunMax);
    size_t k = quoted_first ? 1 : 0;
    while (p[k] != NUL && !EndsRun(p[k])) ++k;
    size_t run = k;
    if (p[k] == DLE) run = p[k + 1] != NUL ? k + 2 : k + 1;
    quoted_first = false;
    if (run > static_cast<size_t>(room)) {
      quoted_first = p[k] == DLE && static_cast<size_t>(room) == k + 1;
      run = static_cast<size_t>(room);
    }
    bool at_edge = false;
    if (run > 0) {
      std::memcpy(RunBuffer, p, run);
      RunBuffer[run] = '\0';
      VidPuts(RunBuffer, w->text_attr);
      int col = w->cur_col + static_cast<int>(run);
      WinGoto(w, w->cur_row, col);
      if (col >= w->width) {
        Control(w, CR);
        Control(w, LF);
        at_edge = true;
      }
      p += run;
    }
    if (quoted_first) continue;
    for (; FollowsRun(*p); ++p) {
      if (at_edge && (*p == CR || *p == LF || *p == TAB)) continue;
      Control(w, *p);
    }
  }
  PlaceCursor(w);
  MouseShow();
}

void WinPutsAttr(TextWindow* w, const char* text, uint8_t attr) {
  if (w == nullptr) return;
  uint8_t old = w->text_attr;
  w->text_attr = attr;
  WinPuts(w, text);
  w->text_attr = old;
}
