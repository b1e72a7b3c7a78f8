#include "terminal/keydefs.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/macros.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {

// The window: interior rows 1..10, columns 5..74 of the screen.
constexpr int Top = 1;
constexpr int Left = 5;
constexpr int Rows = MacroCount;
constexpr int Width = 70;
// The macro text starts after "Alt-n :  ".
constexpr int TextCol = 9;
constexpr int MacroLimit = MacroTextSize - 1;
// "ESC to Exit" on the bottom border.
constexpr int FooterRow = Top + Rows;
constexpr int FooterFirstCol = 34;
constexpr int FooterLastCol = 44;

void DrawLine(TextWindow* w, int line) {
  char text[96];  // the label, up to 60 characters and the NUL
  std::snprintf(text, sizeof text, "Alt-%-2.1d:  %.60s", line < 9 ? line + 1 : 0, MacroTable[line]);
  WinGoto(w, line, 0);
  WinPuts(w, text);
  WinClearEol(w);
}

void EditLine(TextWindow* w, int line) {
  char scratch[MacroTextSize];
  std::memcpy(scratch, MacroTable[line], sizeof scratch);
  scratch[MacroLimit] = '\0';
  // An answer of only blanks empties the entry: the way to delete a macro (an Enter at once, or
  // ESC, keeps it).
  if (PromptEdit(scratch, MacroLimit) == LineEditBlank) scratch[0] = '\0';
  TrimRight(scratch);
  std::memcpy(MacroTable[line], scratch, sizeof scratch);
  WinGoto(w, line, TextCol);
  WinPuts(w, MacroTable[line]);
  WinClearEol(w);
}

}  // namespace

void KeyDefinitions() {
  TextWindow* w =
      WinOpen(Top, Left, Rows, Width, 1, Colour(SlotSetupBorder), Colour(SlotSetupText));
  WinTitle(w, " Key Definitions ");
  WinFooter(w, " ESC to Exit ");
  for (int line = Rows - 1; line >= 0; --line) DrawLine(w, line);
  uint16_t x = TextCol * 8;
  uint16_t y = Top * 8;
  MouseCall(MouseMovePointer, nullptr, &x, &y);

  int line = 0;
  for (;;) {
    WinGoto(w, line, TextCol);
    InputTurn turn = InputReadKey();
    if (turn.ascii == 0 && turn.scan != 0) {
      int col = TextCol;
      NavKey(turn.scan, 0, TextCol, 0, TextCol, Rows - 1, &col, &line);
      continue;
    }
    InputReadMouse(nullptr, &turn);
    uint8_t ascii = turn.ascii;
    if (turn.pressed == MouseButtonLeft) {
      if (InputLeftClickOn(turn, FooterRow, FooterFirstCol, FooterLastCol)) break;
      if (turn.row >= Top && turn.row < Top + Rows) {
        line = turn.row - Top;
        ascii = KeyEnter;
      }
    }
    if (ascii == KeyEsc) break;
    if (ascii == KeyEnter) {
      EditLine(w, line);
    } else if (ascii == 0) {
      PcIdle(InputIdleMs);
    }
  }
  WinClose(w);
}
