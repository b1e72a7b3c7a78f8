#include "ui/keys.h"

#include <cstdint>

#include "pc/clock.h"
#include "pc/keyboard.h"

uint8_t KbdPoll(uint8_t* scan) {
  KeyEvent key;
  if (!PcKeyPoll(&key)) key = KeyEvent{};
  if (scan != nullptr) *scan = key.scan;
  return key.ascii;
}

uint8_t KbdRead(uint8_t* scan) {
  KeyEvent key;
  while (!PcKeyPoll(&key)) PcIdle(InputIdleMs);
  if (scan != nullptr) *scan = key.scan;
  return key.ascii;
}
