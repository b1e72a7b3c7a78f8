#include "setup/colours_menu.h"

#include <cstdint>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

// The window's interior on the screen, and the grid of names in it (columns in steps of 15).
constexpr int ColoursTop = 12;
constexpr int ColoursLeft = 18;
constexpr int ColoursRows = 7;
constexpr int ColoursWidth = 45;
constexpr int NameStep = 15;
constexpr int LastNameColumn = 30;
// The footer " ESC to Exit " on the bottom border.
constexpr int FooterFirstColumn = 35;
constexpr int FooterLastColumn = 45;

// Names of the PC's sixteen text colours; 9 to 13 are the light forms of 1 to 5.
static const char* const ColourNames[] = {
    "(Black)", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown",  "Grey",
    "Dk Grey", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White",
};
static_assert(std::size(ColourNames) == 16);

// The names fill their rows to the window's last column, where a window write would wrap and
// scroll the last row up: they are put straight into the cells instead.
static void PutSlotName(TextWindow* w, int slot) {
  WinGoto(w, slot / 3, (slot % 3) * NameStep);
  VidPuts(ColourSlotNames[slot], Colour(static_cast<ColourSlot>(slot)));
}

static int ChooseColour(int count, const char* title, int initial) {
  return MenuSelect({.top = 1,
                     .left = 1,
                     .count = count,
                     .width = 18,
                     .items = ColourNames,
                     .text_attr = 1,
                     .border_attr = Colour(SlotSetupBorder),
                     .bordered = true,
                     .colour_samples = true,
                     .initial = initial,
                     .title = title});
}

// Asks for both colours of a slot and shows its name in them.
static void ChangeSlot(TextWindow* w, int slot, int row, int col) {
  uint8_t attr = Colour(static_cast<ColourSlot>(slot));
  int foreground = ChooseColour(16, "Foreground Color", attr & 0x0F);
  int background = ChooseColour(8, "Background Color", (attr >> 4) & 0x07);
  uint16_t chosen = static_cast<uint16_t>(background * 16 + foreground);
  ColourScheme[slot] = chosen;
  ProgramConfig.colours[slot] = static_cast<int16_t>(chosen);
  MouseHide();
  PutSlotName(w, slot);
  MouseShow();
  WinGoto(w, row, col);
}

void ColoursMenu() {
  TextWindow* w = WinOpen(ColoursTop, ColoursLeft, ColoursRows, ColoursWidth, 1,
                          Colour(SlotSetupBorder), Colour(SlotSetupText));
  WinFooter(w, " ESC to Exit ");
  WinTitle(w, " Screen Colors Menu ");
  MouseHide();
  for (int slot = 0; slot < ColourSlotCount; ++slot) PutSlotName(w, slot);
  MouseShow();
  uint16_t bx = 0, x = ColoursLeft * 8, y = ColoursTop * 8;
  MouseCall(MouseMovePointer, &bx, &x, &y);

  int row = 0, col = 0;
  WinGoto(w, row, col);
  for (;;) {
    const InputTurn turn = InputRead(nullptr);
    uint8_t ascii = turn.ascii;
    const bool busy = InputKey(turn) || turn.buttons != 0;
    if (ascii == 0 && turn.scan != 0)
      NavKey(turn.scan, 0, 0, NameStep, LastNameColumn, ColoursRows - 1, &col, &row);

    if (turn.buttons != 0) {
      const int cx = turn.col, cy = turn.row;
      if (turn.pressed == MouseButtonLeft) {
        if (cy == ColoursTop + ColoursRows && cx >= FooterFirstColumn && cx <= FooterLastColumn)
          break;
        if (cy >= ColoursTop && cy < ColoursTop + ColoursRows && cx >= ColoursLeft &&
            cx < ColoursLeft + ColoursWidth) {
          row = cy - ColoursTop;
          col = ((cx - ColoursLeft) / NameStep) * NameStep;
          uint16_t px = static_cast<uint16_t>((ColoursLeft + col) * 8);
          uint16_t py = static_cast<uint16_t>(cy * 8);
          MouseCall(MouseMovePointer, &bx, &px, &py);
          ascii = KeyEnter;
        }
      }
    }
    WinGoto(w, row, col);
    if (ascii == KeyEnter) {
      int slot = col / NameStep + 3 * row;
      if (slot < ColourSlotCount) ChangeSlot(w, slot, row, col);
    } else if (ascii == KeyEsc) {
      break;
    }
    if (!busy) PcIdle(InputIdleMs);
  }
  WinClose(w);
}
