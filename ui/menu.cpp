/*
 * Shows a vertical list in a window and returns the index of the item chosen by key or mouse, or a
 * leave code. MenuSelect draws the items, then repeats a turn of input in which the mouse is
 * handled before the key, and moves a highlighted bar by redrawing the old row plain and the new
 * one in MenuHighlight's colours. NavKey holds the cursor key rules for any grid; the menu uses it
 * as a grid of one column.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cstdio>

#include "pc/ascii.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

constexpr uint16_t ButtonBoth = 3;

// Swaps foreground and background: 0x1F becomes 0x71. The foreground's intensity bit is dropped so
// that it does not land in the top bit of the background.
uint8_t MenuHighlight(uint8_t text_attr) {
  return static_cast<uint8_t>(((text_attr >> 4) & 0x0F) | ((text_attr & 0x07) << 4));
}

// One row per extended key: what the key does to the position on the grid.
struct NavMove {
  uint8_t scan;
  void (*apply)(int first_row, int first_col, int col_step, int last_col, int last_row, int* col,
                int* row);
};

// Moves stop at the edges and do not wrap. A sideways step is cut to the limit, so from column 50
// with step 20 and last column 60, Right goes to 60.
static const NavMove NavMoves[] = {
    {ScanHome, [](int, int first_col, int, int, int, int* col, int*) { *col = first_col; }},
    {ScanUp,
     [](int first_row, int, int, int, int, int*, int* row) {
       if (*row > first_row) --*row;
     }},
    {ScanPgUp, [](int first_row, int, int, int, int, int*, int* row) { *row = first_row; }},
    {ScanLeft, [](int, int first_col, int col_step, int, int, int* col,
                  int*) { *col = std::max(*col - col_step, first_col); }},
    {ScanRight, [](int, int, int col_step, int last_col, int, int* col,
                   int*) { *col = std::min(*col + col_step, last_col); }},
    {ScanEnd, [](int, int, int, int last_col, int, int* col, int*) { *col = last_col; }},
    {ScanDown,
     [](int, int, int, int, int last_row, int*, int* row) {
       if (*row < last_row) ++*row;
     }},
    {ScanPgDn, [](int, int, int, int, int last_row, int*, int* row) { *row = last_row; }},
};

// A scan code without a row in the table leaves col and row as they were.
void NavKey(uint8_t scan, int first_row, int first_col, int col_step, int last_col, int last_row,
            int* col, int* row) {
  for (const NavMove& move : NavMoves)
    if (move.scan == scan) move.apply(first_row, first_col, col_step, last_col, last_row, col, row);
}

void MenuRowRun(const MenuRow* rows, int count, int chosen) {
  if (chosen >= 0 && chosen < count && rows[chosen].action != nullptr) rows[chosen].action();
}

// Writes item i over the whole bar width in attr, at the start of its row.
static void DrawBar(TextWindow* w, const MenuSpec& menu, int i, uint8_t attr) {
  char bar[VideoColumns + 1];
  int width = std::clamp(menu.width, 0, VideoColumns);
  const char* item = menu.items[i] != nullptr ? menu.items[i] : "";
  // Pads or cuts the item to exactly width characters, so "Exit" in a width of 10 gets six blanks
  // and the bar covers the whole row.
  std::snprintf(bar, sizeof bar, "%-*.*s", width, width, item);
  MouseHide();
  WinGoto(w, i, 0);
  VidPuts(bar, attr);
  MouseShow();
}

// The test is in screen cells, which is why MenuSelect reads its input with a null window. With
// top 5 and count 3, rows 5 to 7 count.
static bool InItems(const MenuSpec& menu, int col, int row) {
  return col >= menu.left && col < menu.left + menu.width && row >= menu.top &&
         row < menu.top + menu.count;
}

int MenuSelect(MenuSpec menu) {
  // An empty menu returns 0 without opening a window.
  if (menu.count <= 0 || menu.items == nullptr) return 0;
  TextWindow* w = WinOpen(menu.top, menu.left, menu.count, menu.width, menu.bordered ? 1 : 0,
                          menu.border_attr, menu.text_attr);
  if (menu.title != nullptr) WinTitle(w, menu.title);

  for (int i = 0; i < menu.count; ++i) {
    uint8_t attr = menu.text_attr;
    // Each sample is shown in the attribute equal to its index, except the first, since attribute
    // 0 would be black on black. No bar is drawn over samples, as it would hide their colours.
    if (menu.colour_samples) attr = i == 0 ? 7 : static_cast<uint8_t>(i);
    WinGoto(w, i, 0);
    WinPutsAttr(w, menu.items[i] != nullptr ? menu.items[i] : "", attr);
  }

  int current = menu.initial < 0 || menu.initial >= menu.count ? 0 : menu.initial;
  // Remembers the item the pointer last selected, apart from current, which keys move too. With
  // the pointer resting on item 2, Down moves the bar to 3 and the next turn leaves it there,
  // because the pointer has not changed items.
  int pointer_item = current;
  uint8_t highlight = MenuHighlight(menu.text_attr);
  WinGoto(w, current, 0);
  if (!menu.colour_samples) DrawBar(w, menu, current, highlight);

  MouseShow();
  uint16_t bx = 0;
  uint16_t x = static_cast<uint16_t>(menu.left * MousePixelsPerCell);
  uint16_t y = static_cast<uint16_t>((menu.top + current) * MousePixelsPerCell);
  // The pointer starts on the current item, so the first turn does not pull the bar to wherever
  // the mouse was.
  MouseCall(MouseMovePointer, &bx, &x, &y);

  int chosen = -1;
  int left = 0;
  while (chosen < 0) {
    WinGoto(w, current, 0);
    const InputTurn turn = InputRead(nullptr);
    const uint8_t ascii = turn.ascii;
    const uint8_t scan = turn.scan;

    if (turn.buttons != 0) {
      // Both buttons together choose the last item wherever the pointer is; the right button alone
      // chooses nothing. A click that chooses ends the loop before a key from the same turn is
      // looked at.
      if (turn.buttons == ButtonBoth) {
        chosen = menu.count - 1;
        break;
      }
      if (turn.buttons != MouseButtonRight && InItems(menu, turn.col, turn.row)) {
        chosen = turn.row - menu.top;
        break;
      }
    } else if (InItems(menu, turn.col, turn.row) && turn.row - menu.top != pointer_item &&
               !menu.colour_samples) {
      DrawBar(w, menu, current, menu.text_attr);
      current = pointer_item = turn.row - menu.top;
      DrawBar(w, menu, current, highlight);
    }

    if (ascii == 0 && scan != 0) {
      // The old bar must be cleared before NavKey changes current, or its row would stay
      // highlighted.
      if (!menu.colour_samples) DrawBar(w, menu, current, menu.text_attr);
      int col = 0;
      // The column limits and step are all 0, so Left, Right, Home and End change nothing in the
      // menu.
      NavKey(scan, 0, 0, 0, 0, menu.count - 1, &col, &current);
      if (!menu.colour_samples) DrawBar(w, menu, current, highlight);
    }
    if (ascii == KeyEnter) chosen = current;
    // Without can_leave, Escape and Ctrl-C are ignored and the operator has to choose an item.
    if (menu.can_leave && ascii == KeyEsc) {
      left = MenuLeft;
      break;
    }
    if (menu.can_leave && ascii == CtrlC) {
      left = MenuInterrupted;
      break;
    }
    if (!InputKey(turn) && turn.buttons == 0) PcIdle(InputIdleMs);
  }

  WinClose(w);
  // A leave code takes precedence, since chosen is still -1 when the loop was left that way.
  return left != 0 ? left : chosen;
}
