// The mouse map of the split-screen terminal: a click on a field of the status box acts like the
// key that changes that field.

#include "terminal/commands.h"

#include <iterator>

#include "config/settings.h"
#include "terminal/screen.h"
#include "terminal/status.h"
#include "ui/keys.h"

namespace {

// Special keys of the mode table, chosen at the time of the click.
constexpr uint8_t KeyDirection = 0xF0;  // F3 while "Recv" is shown, else F4
constexpr uint8_t KeyAmtorMode = 0xF1;  // toggles the AMTOR standby flag: F8 on, F10 off

constexpr unsigned Packet = 1u << ModePacket;
constexpr unsigned Amtor = 1u << ModeAmtor;
constexpr unsigned Baudot = 1u << ModeBaudot;
constexpr unsigned Ascii = 1u << ModeAscii;
constexpr unsigned Morse = 1u << ModeMorse;

// A field of the status box; rows count up from the bottom of the screen (3 is ScreenRows - 3).
struct ClickField {
  unsigned modes;
  int rows_up;
  int first_col;
  int last_col;
  uint8_t scan;
};

constexpr ClickField ModeFields[] = {
    {Packet, 3, 12, 15, ScanF10},
    {Packet, 3, 45, 45, ScanShiftF5},
    {Packet, 3, 47, 49, ScanAltF5},
    {Packet, 3, 60, 62, ScanF6},
    {Packet, 3, 69, 71, ScanShiftF6},
    {Packet, 2, 1, 11, ScanF7},
    {Packet, 2, 12, 16, ScanF9},
    {Packet, 2, 37, 37, ScanUp},
    {Baudot | Ascii | Morse, 3, 9, 13, ScanF2},
    {Baudot | Ascii | Morse, 3, 42, 44, ScanF10},
    {Baudot | Ascii | Morse, 2, 0, 4, KeyDirection},
    {Amtor | Baudot | Ascii | Morse, 3, 24, 31, ScanF6},
    {Amtor | Baudot | Ascii | Morse, 2, 24, 31, ScanShiftF6},
    {Amtor, 2, 34, 51, KeyAmtorMode},
};

// The labels on the two borders of the status box.
struct ClickLabel {
  int rows_up;
  int first_col;
  int last_col;
  uint8_t scan;
};
constexpr ClickLabel BorderLabels[] = {
    {4, 21, 30, ScanAltH},      // "ALT-H:Help"
    {4, 36, 57, ScanCtrlPgUp},  // "CTRL-PgUp:Clear Buffer"
    {3, 1, 7, ScanAltZ},        // the mode name
    {1, 17, 29, ScanAltL},      // "ALT-L:MiniLog"
    {1, 35, 50, ScanPgUp},      // "PgUp:Scroll Back"
    {1, 55, 62, ScanHome},      // "Home:Log"
};

uint8_t ModeFieldKey(int row, int col) {
  if (CurrentMode < ModePacket || CurrentMode > ModeMorse) return 0;
  for (const ClickField& f : ModeFields) {
    if ((f.modes & (1u << CurrentMode)) == 0) continue;
    if (row != ScreenRows - f.rows_up || col < f.first_col || col > f.last_col) continue;
    if (f.scan == KeyDirection) return LastDirection == 'R' ? ScanF3 : ScanF4;
    if (f.scan == KeyAmtorMode) {
      AmtorStandby = !AmtorStandby;
      return AmtorStandby ? ScanF8 : ScanF10;
    }
    return f.scan;
  }
  return 0;
}

}  // namespace

void TerminalClick(uint16_t buttons, int row, int col, uint8_t* ascii, uint8_t* scan) {
  uint8_t key = 0;
  if (buttons == 2) {
    key = ScanAltH;
  } else if (buttons == 1) {
    if (row == RxRows && col >= 35 && col <= 45) {
      *ascii = KeyEsc;
      *scan = ScanEsc;
      return;
    }
    if (row < ScreenRows - 5) {
      ModeMenu(CurrentMode);
      return;
    }
    for (const ClickLabel& label : BorderLabels) {
      if (row == ScreenRows - label.rows_up && col >= label.first_col && col <= label.last_col) {
        key = label.scan;
      }
    }
    if (key == 0) key = ModeFieldKey(row, col);
  }
  if (key == 0) return;
  *ascii = 0;
  *scan = key;
}
