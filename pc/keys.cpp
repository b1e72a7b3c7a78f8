#include "pc/keys.h"

#include <iterator>

#include "pc/ascii.h"
#include "pc/cp437.h"

// The US-layout scan code of every ASCII byte as the BIOS pairs them: the Ctrl-letters with their
// letter's key, Backspace, Tab, Enter and Esc with their own keys, DEL as Ctrl-Backspace.
static constexpr uint8_t AsciiScan[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
static_assert(std::size(AsciiScan) == 128);

// A named key alone, with Shift, with Ctrl and with Alt (Alt wins over Ctrl, Ctrl over Shift).
struct NamedKeyRow {
  KeyEvent plain, shift, ctrl, alt;
};
static constexpr NamedKeyRow NamedKeys[] = {
    {},                                               // 0: no key
    {{0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},     // F1
    {{0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},     // F2
    {{0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},     // F3
    {{0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},     // F4
    {{0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},     // F5
    {{0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},     // F6
    {{0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},     // F7
    {{0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},     // F8
    {{0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},     // F9
    {{0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},     // F10
    {{0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},     // F11
    {{0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},     // F12
    {{0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},     // Home
    {{0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},     // Up
    {{0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},     // PgUp
    {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},     // Left
    {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},     // Right
    {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},     // End
    {{0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},     // Down
    {{0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},     // PgDn
    {{0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},     // Ins
    {{0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},     // Del
    {{8, 0x0E}, {8, 0x0E}, {0x7F, 0x0E}, {0, 0x0E}},  // Backspace
    {{13, 0x1C}, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},  // keypad Enter
    {{0, 0x0F}, {0, 0x0F}, {0, 0x0F}, {0, 0x0F}},     // Shift-Tab
};
static_assert(std::size(NamedKeys) == TermBackTab + 1);

// Alt with a digit or - and = (the top row), by character.
static constexpr struct {
  uint8_t ch, scan;
} AltTopRow[] = {
    {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

// The numeric keypad in application mode (Esc O x), as the digits and operators it bears.
static constexpr struct {
  uint8_t final, ascii, scan;
} KeypadKeys[] = {
    {'p', '0', 0x52}, {'q', '1', 0x4F}, {'r', '2', 0x50}, {'s', '3', 0x51}, {'t', '4', 0x4B},
    {'u', '5', 0x4C}, {'v', '6', 0x4D}, {'w', '7', 0x47}, {'x', '8', 0x48}, {'y', '9', 0x49},
    {'j', '*', 0x37}, {'k', '+', 0x4E}, {'l', ',', 0x33}, {'m', '-', 0x4A}, {'n', '.', 0x53},
    {'o', '/', 0x35}, {'X', '=', 0x0D}, {'M', 13, 0x1C},
};

// Final bytes of Esc [ and Esc O sequences that name a key, with its modifiers as a parameter.
static constexpr struct {
  uint8_t final;
  TermKeyName name;
} FinalKeys[] = {
    {'A', TermUp},
    {'B', TermDown},
    {'C', TermRight},
    {'D', TermLeft},
    {'H', TermHome},
    {'F', TermEnd},
    {'P', TermF1},
    {'Q', TermKeyName(TermF1 + 1)},
    {'R', TermKeyName(TermF1 + 2)},
    {'S', TermKeyName(TermF1 + 3)},
    {'Z', TermBackTab},
};

// Esc [ n ~ : the number names the key.
static constexpr struct {
  uint8_t number;
  TermKeyName name;
} TildeKeys[] = {
    {1, TermHome},
    {2, TermIns},
    {3, TermDel},
    {4, TermEnd},
    {5, TermPgUp},
    {6, TermPgDn},
    {7, TermHome},
    {8, TermEnd},
    {11, TermKeyName(TermF1)},
    {12, TermKeyName(TermF1 + 1)},
    {13, TermKeyName(TermF1 + 2)},
    {14, TermKeyName(TermF1 + 3)},
    {15, TermKeyName(TermF1 + 4)},
    {17, TermKeyName(TermF1 + 5)},
    {18, TermKeyName(TermF1 + 6)},
    {19, TermKeyName(TermF1 + 7)},
    {20, TermKeyName(TermF1 + 8)},
    {21, TermKeyName(TermF1 + 9)},
    {23, TermKeyName(TermF1 + 10)},
    {24, TermKeyName(TermF1 + 11)},
};

static constexpr KeyEvent AltO{0, 0x18};

static bool IsNamed(uint32_t unit) {
  return unit >= TermNamedBase;
}

static KeyDecodeResult Found(KeyEvent found, size_t count, KeyEvent* key, size_t* used) {
  *used = count;
  if (found == KeyEvent{}) return KeyDecodeNo;
  *key = found;
  return KeyDecodeYes;
}

static KeyDecodeResult Drop(size_t count, size_t* used) {
  *used = count;
  return KeyDecodeNo;
}

// The modifier parameter of xterm-style sequences: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
static uint8_t ModifiersOf(int parameter) {
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  uint8_t modifiers = 0;
  if (bits & 1) modifiers |= TermShift;
  if (bits & (2 | 8)) modifiers |= TermAlt;
  if (bits & 4) modifiers |= TermCtrl;
  return modifiers;
}

// Esc O x, with an optional modifier digit before x as some terminals send it.
static KeyDecodeResult DecodeSs3(const uint32_t* units, size_t count, bool complete, KeyEvent* key,
                                 size_t* used) {
  size_t at = 2;
  int parameter = 0;
  while (at < count && units[at] >= '0' && units[at] <= '9' && at < 4) {
    parameter = parameter * 10 + static_cast<int>(units[at] - '0');
    at++;
  }
  if (at == count) {
    if (!complete) return KeyDecodePartial;
    if (at == 2) return Found(AltO, 2, key, used);  // Alt-O
    return Drop(at, used);
  }
  uint32_t final = units[at];
  for (const auto& row : FinalKeys) {
    if (row.final == final)
      return Found(KeyFromNamed(row.name, ModifiersOf(parameter)), at + 1, key, used);
  }
  for (const auto& row : KeypadKeys) {
    if (row.final == final) return Found(KeyEvent{row.ascii, row.scan}, at + 1, key, used);
  }
  if (at == 2) return Found(AltO, 2, key, used);  // Alt-O, then the rest
  return Drop(at, used);
}

// Esc [ parameters intermediates final. Mouse reports and unknown sequences are dropped whole.
static KeyDecodeResult DecodeCsi(const uint32_t* units, size_t count, bool complete, KeyEvent* key,
                                 size_t* used) {
  if (count >= 3 && units[2] == 'M') {  // X10 mouse report: three bytes follow
    if (count >= 6) return Drop(6, used);
    return complete ? Drop(count, used) : KeyDecodePartial;
  }
  if (count >= 3 && units[2] == '[') {  // the Linux console's F1 to F5: Esc [ [ A..E
    if (count == 3) return complete ? Drop(3, used) : KeyDecodePartial;
    if (units[3] >= 'A' && units[3] <= 'E') {
      return Found(KeyFromNamed(TermKeyName(TermF1 + (units[3] - 'A')), 0), 4, key, used);
    }
    return Drop(3, used);
  }
  size_t at = 2;
  while (at < count && units[at] >= 0x30 && units[at] <= 0x3F) at++;
  while (at < count && units[at] >= 0x20 && units[at] <= 0x2F) at++;
  if (at == count) {
    if (at >= KeySequenceMax || complete) return Drop(at, used);
    return KeyDecodePartial;
  }
  uint32_t final = units[at];
  if (final < 0x40 || final > 0x7E) return Drop(at, used);  // broken: the odd unit stays
  size_t length = at + 1;
  if (length > KeySequenceMax) return Drop(length, used);
  if (at > 2 && (units[2] < '0' || units[2] > ';')) return Drop(length, used);  // private: < = > ?

  // Up to two numeric parameters: the key's number and the modifiers.
  int parameters[2] = {0, 0};
  int index = 0;
  for (size_t i = 2; i < at; i++) {
    uint32_t unit = units[i];
    if (unit == ';') {
      if (++index >= 2) break;
    } else if (unit >= '0' && unit <= '9') {
      if (parameters[index] < 1000) parameters[index] = parameters[index] * 10 + int(unit - '0');
    } else {
      return Drop(length, used);
    }
  }
  uint8_t modifiers = ModifiersOf(parameters[1]);
  if (final == '~') {
    for (const auto& row : TildeKeys) {
      if (row.number == parameters[0])
        return Found(KeyFromNamed(row.name, modifiers), length, key, used);
    }
    return Drop(length, used);
  }
  for (const auto& row : FinalKeys) {
    if (row.final == final) return Found(KeyFromNamed(row.name, modifiers), length, key, used);
  }
  return Drop(length, used);
}

// Esc and what follows it: Alt with a key, an escape sequence, or the Esc key itself.
static KeyDecodeResult DecodeEsc(const uint32_t* units, size_t count, bool complete, KeyEvent* key,
                                 size_t* used) {
  if (count == 1) {
    if (!complete) return KeyDecodePartial;
    return Found(KeyFromAscii(27), 1, key, used);
  }
  uint32_t next = units[1];
  if (IsNamed(next)) {
    uint8_t modifiers = static_cast<uint8_t>((next >> 8) & 0xFF) | TermAlt;
    return Found(KeyFromNamed(TermKeyName(next & 0xFF), modifiers), 2, key, used);
  }
  if (next == '[') return DecodeCsi(units, count, complete, key, used);
  if (next == 'O') return DecodeSs3(units, count, complete, key, used);
  if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
    return Found(KeyEvent{0, AsciiScan[next]}, 2, key, used);
  }
  for (const auto& row : AltTopRow) {
    if (row.ch == next) return Found(KeyEvent{0, row.scan}, 2, key, used);
  }
  // Anything else after Esc was typed on its own: the Esc key, then that.
  return Found(KeyFromAscii(27), 1, key, used);
}

KeyDecodeResult KeyDecode(const uint32_t* units, size_t count, bool complete, KeyEvent* key,
                          size_t* used) {
  *used = 0;
  if (count == 0) return KeyDecodePartial;
  uint32_t unit = units[0];
  if (IsNamed(unit)) {
    return Found(KeyFromNamed(TermKeyName(unit & 0xFF), static_cast<uint8_t>(unit >> 8)), 1, key,
                 used);
  }
  if (unit == ESC) return DecodeEsc(units, count, complete, key, used);
  if (unit == DEL) return Found(KeyEvent{8, 0x0E}, 1, key, used);  // the Backspace key's DEL
  if (unit < 0x80) return Found(KeyFromAscii(static_cast<uint8_t>(unit)), 1, key, used);
  if (unit < 0xA0) return Drop(1, used);  // C1 controls
  int byte = Cp437FromUnicode(unit);
  if (byte < 0x80) return Drop(1, used);  // not on the PC's code page
  return Found(KeyEvent{static_cast<uint8_t>(byte), 0}, 1, key, used);
}

KeyEvent KeyFromAscii(uint8_t ascii) {
  if (ascii >= 0x80) return KeyEvent{ascii, 0};
  return KeyEvent{ascii, AsciiScan[ascii]};
}

KeyEvent KeyFromNamed(TermKeyName name, uint8_t modifiers) {
  if (name == 0 || name >= std::size(NamedKeys)) return KeyEvent{};
  const NamedKeyRow& row = NamedKeys[name];
  if (modifiers & TermAlt) return row.alt;
  if (modifiers & TermCtrl) return row.ctrl;
  if (modifiers & TermShift) return row.shift;
  return row.plain;
}

// The digit keys 1..9, 0 name F1..F10.
static int FunctionNumber(uint8_t ascii) {
  if (ascii >= '1' && ascii <= '9') return ascii - '0';
  if (ascii == '0') return 10;
  return 0;
}

bool KeyPrefixStep(KeyPrefix* prefix, KeyEvent in, KeyEvent* out) {
  if (prefix->stage == 0) {
    if (in.ascii == FunctionPrefix) {
      prefix->stage = 1;
      prefix->modifiers = 0;
      return false;
    }
    *out = in;
    return true;
  }
  const int stage = prefix->stage;
  prefix->stage = 0;
  if (in.ascii == ESC) return false;  // Esc: the prefix is cancelled
  if (stage == 1 && in.ascii == FunctionPrefix) {
    *out = in;
    return true;
  }
  if (stage == 1) {
    const uint8_t letter = static_cast<uint8_t>(in.ascii | 0x20);
    const uint8_t modifiers = letter == 's'   ? TermShift
                              : letter == 'c' ? TermCtrl
                              : letter == 'a' ? TermAlt
                                              : 0;
    if (modifiers != 0) {
      prefix->stage = 2;
      prefix->modifiers = modifiers;
      return false;
    }
  }
  const int n = FunctionNumber(in.ascii);
  if (n == 0) {
    *out = in;
    return true;
  }
  *out = KeyFromNamed(static_cast<TermKeyName>(TermF1 + n - 1), stage == 2 ? prefix->modifiers : 0);
  return true;
}
