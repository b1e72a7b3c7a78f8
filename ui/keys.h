#pragma once
// Keys as the screens read them: the BIOS pair of character code and scan code, with the scan
// codes of the extended keys the program's command tables use.

#include <cstdint>

#include "pc/clock.h"

// Extended key codes used across the program.
enum Scan : uint8_t {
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
  ScanCtrlF1 = 0x5E,
  ScanAltF1 = 0x68,
  ScanCtrlPgUp = 0x84,
  ScanAlt1 = 0x78,
  ScanAlt0 = 0x81,
};
// How long a loop that waits for the operator alone (a menu, a box, the line editor) idles per
// pass: until something happens. Nothing else is due meanwhile and PcIdle wakes at once for a key,
// the mouse, a signal or a received frame; the controller's bytes collect in the receive ring.
constexpr uint32_t InputIdleMs = PcIdleUntilInput;

constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeyEnter = 13;

// The key waiting, or 0 with *scan 0 when none.
uint8_t KbdPoll(uint8_t* scan);
// The next key, waiting for one.
uint8_t KbdRead(uint8_t* scan);
