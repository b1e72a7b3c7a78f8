#include "ui/keys.h"

#include <cstdint>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "ui/mouse.h"

uint8_t KbdPoll(uint8_t* scan) {
  KeyEvent key;
  if (!PcKeyPoll(&key)) key = KeyEvent{};
  if (scan != nullptr) *scan = key.scan;
  return key.ascii;
}

uint8_t KbdRead(uint8_t* scan) {
  KeyEvent key;
  // Whoever waits here does not read the mouse: a click made meanwhile is dropped, not kept for
  // the screen below.
  while (!PcKeyPoll(&key)) {
    MouseDrop();
    PcIdle(InputIdleMs);
  }
  if (scan != nullptr) *scan = key.scan;
  return key.ascii;
}
