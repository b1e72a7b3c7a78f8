#include "terminal/scrollback.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int SearchLength = 20;  // the prompt titled " Enter Search String "
// The status line: " Scroll Back %4d-%-4d of %-4d " (31 columns for stores of up to 9999 lines)
// and the keys, ending in the last column with the ESC a click leaves by.
constexpr char StatusHelp[] = "Home End PgUp PgDn \x18\x19 F3:Find Back F4:Find On ESC";
static_assert(31 + sizeof StatusHelp - 1 == VideoColumns, "the status line fills its row");
constexpr int StatusSize = 128;

struct View {
  int top = 0;   // the store's line shown on row 0
  int rows = 0;  // lines shown at once
};

// The highest top that still fills the page: with 100 lines stored and 24 rows it is 76. A store
// shorter than a page gives 0, leaving blank rows below its lines.
int LastTop(const View& v) {
  const int last = ScrollBackStore.used - v.rows;
  return last > 0 ? last : 0;
}

void Clamp(View* v) {
  if (v->top > LastTop(*v)) v->top = LastTop(*v);
  if (v->top < 0) v->top = 0;
}

void Draw(const View& v) {
  MouseHide();
  const uint8_t blank_attr = Colour(SlotBrowseText);
  for (int row = 0; row < v.rows; ++row) {
    const VideoCell* line = ScrollBackLine(v.top + row);
    VidSetCursor(row, 0);
    for (int col = 0; col < VideoColumns; ++col) {
      VidSetCursor(row, col);
      if (line != nullptr && col < ScrollBackWidth)
        VidPutCell(line[col].ch, line[col].attr, 1);
      else
        VidPutCell(' ', blank_attr, 1);
    }
  }
  char status[StatusSize];
  const int used = ScrollBackStore.used;
  // Shown lines count from 1: top 76 with 24 rows of 100 lines reads 77-100, and an empty store
  // reads 0-0 of 0.
  const int last = v.top + v.rows < used ? v.top + v.rows : used;
  std::snprintf(status, sizeof status, " Scroll Back %4d-%-4d of %-4d %s", used ? v.top + 1 : 0,
                last, used, StatusHelp);
  status[VideoColumns] = '\0';
  VidSetCursor(v.rows, 0);
  VidPutCell(' ', Colour(SlotBrowseStatus), VideoColumns);
  VidSetCursor(v.rows, 0);
  VidPuts(status, Colour(SlotBrowseStatus));
  VidSetCursor(v.rows, VideoColumns - 1);
  MouseShow();
}

// Compares characters without regard to colour or letter case, at each column where the text still
// fits, so a match never runs over into the next line.
bool LineHas(const VideoCell* line, const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0 || n > static_cast<size_t>(ScrollBackWidth)) return false;
  for (size_t at = 0; at + n <= static_cast<size_t>(ScrollBackWidth); ++at) {
    size_t i = 0;
    while (i < n && std::tolower(line[at + i].ch) == std::tolower(static_cast<uint8_t>(text[i])))
      ++i;
    if (i == n) return true;
  }
  return false;
}

// Looks for text from the line after (step 1) or before (step -1) the top one; the line found
// becomes the top one. Says so when there is none.
void Search(View* v, int step) {
  static char text[SearchLength + 2] = "";
  if (PromptText(text, SearchLength) == 0 || text[0] == '\0') return;
  for (int i = v->top + step; i >= 0 && i < ScrollBackStore.used; i += step) {
    if (LineHas(ScrollBackLine(i), text)) {
      v->top = i;
      // On the last page the found line cannot reach row 0: with 100 lines and 24 rows a hit at 90
      // leaves the top at 76 and the line on row 14.
      Clamp(v);
      return;
    }
  }
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2, 30, 1, 20,
         "No Match Found !", " Search ");
}

}  // namespace

void ScrollBackView() {
  const int rows = VidRows();
  TextWindow* w =
      WinOpen(0, 0, rows, VideoColumns, 0, Colour(SlotBrowseText), Colour(SlotBrowseText));
  int cursor_row = 0, cursor_col = 0;
  VidGetCursor(&cursor_row, &cursor_col);
  View v;
  v.rows = rows - 1;
  v.top = LastTop(v);
  Draw(v);
  for (;;) {
    InputTurn turn = InputReadKey();
    const uint8_t ascii = turn.ascii;
    const uint8_t scan = turn.scan;
    if (ascii == KeyEsc) break;
    InputReadMouse(nullptr, &turn);
    if (turn.buttons != 0) {
      // A click on "ESC" at the end of the status line leaves.
      if (turn.row == v.rows && turn.col >= VideoColumns - 4) break;
      continue;
    }
    if (ascii == 0 && scan != 0) {
      const View before = v;
      switch (scan) {
        case ScanUp:
          v.top--;
          break;
        case ScanDown:
          v.top++;
          break;
        case ScanPgUp:
          v.top -= v.rows;
          break;
        case ScanPgDn:
          v.top += v.rows;
          break;
        case ScanHome:
          v.top = 0;
          break;
        case ScanEnd:
          v.top = LastTop(v);
          break;
        case ScanF3:
          Search(&v, -1);
          break;
        case ScanF4:
          Search(&v, 1);
          break;
        default:
          break;
      }
      Clamp(&v);
      if (v.top != before.top || scan == ScanF3 || scan == ScanF4) Draw(v);
      continue;
    }
    if (ascii == 0) PcIdle(InputIdleMs);
  }
  WinClose(w);
  VidSetCursor(cursor_row, cursor_col);
}

void ScrollBackClearCommand() {
  ScrollBackClear();
}
