#pragma once
// Terminal input to BIOS key pairs. The terminal delivers characters and, where its key
// descriptions name them, function and cursor keys with their modifiers; Alt arrives as an Esc in
// front of the key. KeyDecode turns such a run of input units into one PC key with the IBM PC scan
// codes of a US keyboard, answering yes (a key), no (units to drop: mouse reports, unknown or
// broken sequences) or partial (an Esc sequence that may go on: wait a little for the rest).

#include <cstddef>
#include <cstdint>

#include "pc/keyboard.h"

// The keys the terminal may name, with modifiers.
enum TermKeyName : uint8_t {
  TermF1 = 1,  // TermF1 + n - 1 for Fn, up to F12
  TermF12 = 12,
  TermHome,
  TermUp,
  TermPgUp,
  TermLeft,
  TermRight,
  TermEnd,
  TermDown,
  TermPgDn,
  TermIns,
  TermDel,
  TermBackspace,
  TermEnter,   // the keypad's Enter
  TermBackTab  // Shift-Tab
};
constexpr uint8_t TermShift = 1;
constexpr uint8_t TermAlt = 2;
constexpr uint8_t TermCtrl = 4;

// An input unit is a Unicode character (below 0x110000) or a named key made by TermNamed.
constexpr uint32_t TermNamedBase = 0x200000;
constexpr uint32_t TermNamed(TermKeyName name, uint8_t modifiers = 0) {
  return TermNamedBase | static_cast<uint32_t>(modifiers) << 8 | name;
}

enum KeyDecodeResult { KeyDecodeNo, KeyDecodeYes, KeyDecodePartial };

// Longest Esc sequence taken apart; a longer one is broken and dropped.
constexpr size_t KeySequenceMax = 32;
// How long a partial sequence waits for the rest before it counts as complete (a lone Esc).
constexpr uint32_t KeyPartialTimeoutMs = 25;

// Decodes the first key of units[0..count). Yes: *key is the key and *used the units it took.
// No: the first *used units are to be dropped. Partial: nothing is taken; with complete set (no
// more input is coming) a partial run resolves instead: a lone Esc is the Esc key, anything else is
// dropped.
KeyDecodeResult KeyDecode(const uint32_t* units, size_t count, bool complete, KeyEvent* key,
                          size_t* used);

// The function-key prefix, for terminals that lack F5 to F10 or whose desktop keeps some of the
// function keys: Ctrl-F, then a digit 1..9 or 0 gives F1..F10; Ctrl-F s, c or a, then the digit,
// gives the Shift-, Ctrl- or Alt- function key. Ctrl-F twice is Ctrl-F itself, Esc after it
// cancels, and any other key ends the prefix and counts as itself.
constexpr uint8_t FunctionPrefix = 0x06;  // Ctrl-F
struct KeyPrefix {
  int stage = 0;  // 0 none, 1 after Ctrl-F, 2 after its modifier letter
  uint8_t modifiers = 0;
};
// Passes one decoded key through the prefix. Returns true with *out the key to deliver, false
// when the key was taken by the prefix.
bool KeyPrefixStep(KeyPrefix* prefix, KeyEvent in, KeyEvent* out);

// The pair the BIOS gives for a typed character byte: printable keys with their US scan codes,
// Enter, Esc, Tab, Backspace and the Ctrl-letters; code page 437 bytes from 0x80 with scan 0.
KeyEvent KeyFromAscii(uint8_t ascii);

// The pair for a named key with modifiers, or (0, 0) when the PC has no such key.
KeyEvent KeyFromNamed(TermKeyName name, uint8_t modifiers);
