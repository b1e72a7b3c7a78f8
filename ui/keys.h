#pragma once
// Keys as the screens read them: the BIOS pair of character code and scan code, with the scan
// codes of the extended keys the program's command tables use.

#include <cstdint>

#include "pc/ascii.h"
#include "pc/clock.h"

// The scan codes of the keys the program reads, in the IBM PC's numbering. With character code 0
// they name an extended key; an Alt-letter carries its letter key's code.
enum Scan : uint8_t {
  ScanEsc = 0x01,
  ScanAltQ = 0x10,
  ScanAltW,
  ScanAltE,
  ScanAltR,
  ScanAltT,
  ScanAltY,
  ScanAltU,
  ScanAltI,
  ScanAltO,
  ScanAltP,
  ScanEnter = 0x1C,
  ScanAltA = 0x1E,
  ScanAltS,
  ScanAltD,
  ScanAltF,
  ScanAltG,
  ScanAltH,
  ScanAltJ,
  ScanAltK,
  ScanAltL,
  ScanAltZ = 0x2C,
  ScanAltX,
  ScanAltC,
  ScanAltV,
  ScanAltB,
  ScanAltN,
  ScanAltM,
  ScanF1 = 0x3B,
  ScanF2,
  ScanF3,
  ScanF4,
  ScanF5,
  ScanF6,
  ScanF7,
  ScanF8,
  ScanF9,
  ScanF10,
  ScanHome = 0x47,
  ScanUp = 0x48,
  ScanPgUp = 0x49,
  ScanLeft = 0x4B,
  ScanRight = 0x4D,
  ScanEnd = 0x4F,
  ScanDown = 0x50,
  ScanPgDn = 0x51,
  ScanIns = 0x52,
  ScanDel = 0x53,
  ScanShiftF1 = 0x54,
  ScanShiftF2,
  ScanShiftF3,
  ScanShiftF4,
  ScanShiftF5,
  ScanShiftF6,
  ScanShiftF7,
  ScanShiftF8,
  ScanShiftF9,
  ScanShiftF10,
  ScanCtrlF1 = 0x5E,
  ScanCtrlF2,
  ScanCtrlF3,
  ScanCtrlF4,
  ScanCtrlF5,
  ScanCtrlF6,
  ScanCtrlF7,
  ScanCtrlF8,
  ScanCtrlF9,
  ScanCtrlF10,
  ScanAltF1 = 0x68,
  ScanAltF2,
  ScanAltF3,
  ScanAltF4,
  ScanAltF5,
  ScanAltF6,
  ScanAltF7,
  ScanAltF8,
  ScanAltF9,
  ScanAltF10,
  ScanAlt1 = 0x78,
  ScanAlt2,
  ScanAlt3,
  ScanAlt4,
  ScanAlt5,
  ScanAlt6,
  ScanAlt7,
  ScanAlt8,
  ScanAlt9,
  ScanAlt0,
  ScanCtrlPgUp = 0x84,
};
static_assert(ScanAltL == 0x26 && ScanAltM == 0x32 && ScanF10 == 0x44 && ScanShiftF10 == 0x5D &&
              ScanCtrlF10 == 0x67 && ScanAltF10 == 0x71 && ScanAlt0 == 0x81);
// How long a loop that waits for the operator alone (a menu, a box, the line editor) idles per
// pass: until something happens. Nothing else is due meanwhile and PcIdle wakes at once for a key,
// the mouse, a signal or a received frame; the controller's bytes collect in the receive ring.
constexpr uint32_t InputIdleMs = PcIdleUntilInput;

constexpr uint8_t KeyEsc = ESC;
constexpr uint8_t KeyEnter = CR;

// The key waiting, or 0 with *scan 0 when none.
uint8_t KbdPoll(uint8_t* scan);
// The next key, waiting for one.
uint8_t KbdRead(uint8_t* scan);
