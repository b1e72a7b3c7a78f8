// The window, input turn, field writing and turn loop that the setup screens share.
#include "setup/screen_parts.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "files/help.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr char Footer[] = " ESC to Exit ";
// The two double horizontal lines between the title and the hint.
constexpr char TitleJoin[] = "\xCD\xCD";

// Writes count bytes of text raw at the window cell (row, col) on.
void PutRaw(TextWindow* w, int row, int col, const char* text, int count) {
  char run[VideoColumns + 1];
  if (count > VideoColumns) count = VideoColumns;
  std::memcpy(run, text, static_cast<size_t>(count));
  run[count] = '\0';
  // A NUL cannot be in the run: the text ends at its first one.
  WinGoto(w, row, col);
  MouseHide();
  VidPuts(run, w->text_attr);
  MouseShow();
}

}  // namespace

TextWindow* SetupWindow(int top, int left, int height, int width, const char* title,
                        const char* hint) {
  TextWindow* w =
      WinOpen(top, left, height, width, 1, Colour(SlotSetupBorder), Colour(SlotSetupText));
  char line[VideoColumns + 1];
  std::snprintf(line, sizeof line, "%s%s%s", title, TitleJoin, hint);
  WinTitle(w, line);
  WinFooter(w, Footer);
  return w;
}

SetupTurn SetupReadTurn(const TextWindow* w) {
  SetupTurn turn;
  const InputTurn input = InputRead(w);
  turn.ascii = input.ascii;
  turn.scan = input.scan;
  if (input.buttons == 0) return turn;
  const bool left = (input.pressed & MouseButtonLeft) != 0;
  // The footer's columns are screen columns.
  if (left && input.row == w->height && input.col + w->left >= FooterClickFirst &&
      input.col + w->left <= FooterClickLast) {
    turn.leave = true;
    return turn;
  }
  if (input.row < 0 || input.row >= w->height) return turn;
  turn.clicked = true;
  turn.row = input.row;
  turn.col = input.col;
  if (left) {
    turn.ascii = KeyEnter;
  } else {
    turn.ascii = 0;
    turn.scan = ScanAltH;
  }
  return turn;
}

void SetupPutField(TextWindow* w, int row, int col, const char* text, int width) {
  if (row < 0 || row >= w->height || col < 0 || col >= w->width) return;
  const int room = w->width - col;
  int length = static_cast<int>(strnlen(text, static_cast<size_t>(room)));
  char cells[VideoColumns + 1];
  std::memcpy(cells, text, static_cast<size_t>(length));
  int total = width > length ? width : length;
  if (total > room) total = room;
  std::memset(cells + length, ' ', static_cast<size_t>(total - length));
  PutRaw(w, row, col, cells, total);
  WinGoto(w, row, col);
}

void SetupPutText(TextWindow* w, int row, int col, const char* text) {
  const int start_row = row, start_col = col;
  size_t left = std::strlen(text);
  while (left > 0 && row < w->height) {
    int room = w->width - col;
    int count = left < static_cast<size_t>(room) ? static_cast<int>(left) : room;
    PutRaw(w, row, col, text, count);
    text += count;
    left -= static_cast<size_t>(count);
    ++row;
    col = 0;
  }
  WinGoto(w, start_row, start_col);
}

void SetupHelp(int topic, int row, int col) {
  ShowHelp(topic, row, col);
}

void SetupRunGrid(TextWindow* w, const GridForm& form) {
  int row = 0;
  int col = FieldValueOffset;
  for (;;) {
    SetupTurn turn = SetupReadTurn(w);
    if (turn.leave) return;
    if (turn.clicked) {
      row = turn.row;
      col = turn.col;
      if (form.click_clears_scan && turn.ascii != 0) turn.scan = 0;
    }
    // Snapped before a cursor key moves it too, so that keys coming faster than the turns move
    // from field to field as they do one at a time.
    const int place = form.snap(row, &col);
    if (turn.ascii == 0 && turn.scan != 0 && turn.scan != ScanAltH) {
      NavKey(turn.scan, 0, FieldValueOffset, form.col_step(row), form.last_col, form.last_row, &col,
             &row);
      continue;  // the next turn snaps the cursor to its new field
    }
    WinGoto(w, row, col);
    if (turn.ascii == 0 && turn.scan == ScanAltH) {
      form.help(row, col, place);
      continue;
    }
    if (turn.ascii == 0) {
      if (!turn.clicked) PcIdle(InputIdleMs);
      continue;
    }
    if (turn.ascii == KeyEsc) return;
    form.act(w, row, col, place, turn.ascii);
    WinGoto(w, row, col);
  }
}
