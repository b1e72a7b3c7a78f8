#pragma once
// The keyboard as the PC BIOS delivers it: one (ascii, scan) pair per key, with the IBM PC scan
// codes. An extended key (function keys, cursor keys, Alt combinations) has ascii 0 and is named by
// its scan code alone. No key is (0, 0).

#include <cstdint>

struct KeyEvent {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const KeyEvent&) const = default;
};

// Takes the next waiting key into *key and returns true, or returns false at once when none waits.
bool PcKeyPoll(KeyEvent* key);
// True when a key waits; it stays for PcKeyPoll.
bool PcKeyWaiting();
