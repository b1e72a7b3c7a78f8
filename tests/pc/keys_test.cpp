#include "pc/keys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/pc/print.h"

namespace {

using Units = std::vector<uint32_t>;

Units Text(const std::string& text) {
  Units units;
  for (unsigned char ch : text) units.push_back(ch);
  return units;
}

// Decodes every key of units as the keyboard reader does, taking the input as complete at the end.
std::vector<KeyEvent> DecodeAll(const Units& units) {
  std::vector<KeyEvent> keys;
  size_t at = 0;
  while (at < units.size()) {
    KeyEvent key;
    size_t used = 0;
    KeyDecodeResult result = KeyDecode(units.data() + at, units.size() - at, true, &key, &used);
    EXPECT_NE(result, KeyDecodePartial);
    EXPECT_GT(used, 0u);
    if (used == 0) break;
    if (result == KeyDecodeYes) keys.push_back(key);
    at += used;
  }
  return keys;
}

std::string Describe(const Units& units) {
  std::string text;
  for (uint32_t unit : units) {
    if (unit >= TermNamedBase) {
      text +=
          "<named " + std::to_string(unit & 0xFF) + "/" + std::to_string((unit >> 8) & 0xFF) + ">";
    } else if (unit >= 0x20 && unit < 0x7F) {
      text += static_cast<char>(unit);
    } else {
      text += "<" + std::to_string(unit) + ">";
    }
  }
  return text;
}

struct Case {
  Units units;
  std::vector<KeyEvent> keys;
};

void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.units), c.keys) << Describe(c.units);
  }
}

TEST(KeyDecode, TypedCharacters) {
  Check({
      {Text("a"), {{'a', 0x1E}}},
      {Text("A"), {{'A', 0x1E}}},
      {Text("q"), {{'q', 0x10}}},
      {Text("m"), {{'m', 0x32}}},
      {Text("1"), {{'1', 0x02}}},
      {Text("0"), {{'0', 0x0B}}},
      {Text("!"), {{'!', 0x02}}},
      {Text(" "), {{' ', 0x39}}},
      {Text("/"), {{'/', 0x35}}},
      {Text("~"), {{'~', 0x29}}},
      {Text("\r"), {{13, 0x1C}}},
      {Text("\t"), {{9, 0x0F}}},
      {Text("\x08"), {{8, 0x0E}}},
      {Text("\x7f"), {{8, 0x0E}}},  // the Backspace key as most terminals send it
      {Text("\x01"), {{1, 0x1E}}},  // Ctrl-A
      {Text("\x03"), {{3, 0x2E}}},  // Ctrl-C is a key, not a signal
      {Text("\x11"), {{0x11, 0x10}}},
      {Text("\x13"), {{0x13, 0x1F}}},
      {Text("\x1a"), {{0x1A, 0x2C}}},  // Ctrl-Z
      {{0xE9}, {{0x82, 0}}},           // é, typed on a keyboard that has it
      {{0x00B0}, {{0xF8, 0}}},
      {{0x20AC}, {}},  // the euro sign has no code page 437 byte: dropped
      {{0x85}, {}},    // a C1 control: dropped
      {Text("ab"), {{'a', 0x1E}, {'b', 0x30}}},
  });
}

TEST(KeyDecode, EscAndAlt) {
  Check({
      {Text("\x1b"), {{27, 0x01}}},
      {Text("\x1b\x1b"), {{27, 0x01}, {27, 0x01}}},
      {Text("\x1bq"), {{0, 0x10}}},  // Alt-Q
      {Text("\x1bm"), {{0, 0x32}}},  // Alt-M
      {Text("\x1bX"), {{0, 0x2D}}},  // Alt with Shift held: still by keyboard position
      {Text("\x1b"
            "1"),
       {{0, 0x78}}},
      {Text("\x1b"
            "9"),
       {{0, 0x80}}},
      {Text("\x1b"
            "0"),
       {{0, 0x81}}},
      {Text("\x1b,"), {{27, 0x01}, {',', 0x33}}},  // no Alt meaning: Esc, then the key
      {Text("\x1b\r"), {{27, 0x01}, {13, 0x1C}}},
      {{0x1B, TermNamed(TermF1)}, {{0, 0x68}}},  // Alt-F1 sent as Esc before F1
      {{0x1B, TermNamed(TermUp)}, {{0, 0x98}}},
      {Text("\x1bO"), {{0, 0x18}}},  // Alt-O, not the start of a sequence after all
  });
}

TEST(KeyDecode, NamedKeys) {
  Check({
      {{TermNamed(TermF1)}, {{0, 0x3B}}},
      {{TermNamed(TermKeyName(TermF1 + 9))}, {{0, 0x44}}},
      {{TermNamed(TermF1, TermShift)}, {{0, 0x54}}},
      {{TermNamed(TermKeyName(TermF1 + 9), TermShift)}, {{0, 0x5D}}},
      {{TermNamed(TermF1, TermCtrl)}, {{0, 0x5E}}},
      {{TermNamed(TermKeyName(TermF1 + 9), TermCtrl)}, {{0, 0x67}}},
      {{TermNamed(TermF1, TermAlt)}, {{0, 0x68}}},
      {{TermNamed(TermKeyName(TermF1 + 9), TermAlt)}, {{0, 0x71}}},
      {{TermNamed(TermHome)}, {{0, 0x47}}},
      {{TermNamed(TermUp)}, {{0, 0x48}}},
      {{TermNamed(TermPgUp)}, {{0, 0x49}}},
      {{TermNamed(TermLeft)}, {{0, 0x4B}}},
      {{TermNamed(TermRight)}, {{0, 0x4D}}},
      {{TermNamed(TermEnd)}, {{0, 0x4F}}},
      {{TermNamed(TermDown)}, {{0, 0x50}}},
      {{TermNamed(TermPgDn)}, {{0, 0x51}}},
      {{TermNamed(TermIns)}, {{0, 0x52}}},
      {{TermNamed(TermDel)}, {{0, 0x53}}},
      {{TermNamed(TermPgUp, TermCtrl)}, {{0, 0x84}}},
      {{TermNamed(TermUp, TermShift)}, {{0, 0x48}}},
      {{TermNamed(TermBackspace)}, {{8, 0x0E}}},
      {{TermNamed(TermEnter)}, {{13, 0x1C}}},
      {{TermNamed(TermBackTab)}, {{0, 0x0F}}},
      {{TermNamedBase | 200}, {}},  // a name the table does not know: dropped
  });
}

TEST(KeyDecode, RawEscapeSequencesTerminfoDidNotName) {
  Check({
      {Text("\x1b[A"), {{0, 0x48}}},     {Text("\x1bOB"), {{0, 0x50}}},
      {Text("\x1b[H"), {{0, 0x47}}},     {Text("\x1b[4~"), {{0, 0x4F}}},
      {Text("\x1b[5~"), {{0, 0x49}}},    {Text("\x1b[5;5~"), {{0, 0x84}}},  // Ctrl-PgUp
      {Text("\x1b[2~"), {{0, 0x52}}},    {Text("\x1b[3~"), {{0, 0x53}}},
      {Text("\x1bOP"), {{0, 0x3B}}},     {Text("\x1b[11~"), {{0, 0x3B}}},
      {Text("\x1b[21~"), {{0, 0x44}}},   {Text("\x1b[1;2P"), {{0, 0x54}}},  // Shift-F1
      {Text("\x1b[1;5P"), {{0, 0x5E}}},                                     // Ctrl-F1
      {Text("\x1b[1;3P"), {{0, 0x68}}},                                     // Alt-F1
      {Text("\x1b[21;3~"), {{0, 0x71}}},                                    // Alt-F10
      {Text("\x1b[15;2~"), {{0, 0x58}}},                                    // Shift-F5
      {Text("\x1b[1;5D"), {{0, 0x73}}},                                     // Ctrl-Left
      {Text("\x1b[[A"), {{0, 0x3B}}},  // the Linux console's F1
      {Text("\x1b[[E"), {{0, 0x3F}}},    {Text("\x1b[Z"), {{0, 0x0F}}},
      {Text("\x1bOq"), {{'1', 0x4F}}},  // the keypad in application mode
      {Text("\x1bOM"), {{13, 0x1C}}},
  });
}

TEST(KeyDecode, MouseReportsAndUnknownOrBrokenSequencesAreDropped) {
  Check({
      {Text("\x1b[M !!"), {}},                   // X10 mouse report
      {Text("\x1b[M !!a"), {{'a', 0x1E}}},       // and what follows still counts
      {Text("\x1b[<0;10;5M"), {}},               // SGR mouse press
      {Text("\x1b[<0;10;5mz"), {{'z', 0x2C}}},   // SGR mouse release
      {Text("\x1b[99~"), {}},                    // no such key
      {Text("\x1b[?1;2c"), {}},                  // a terminal's answer, not a key
      {Text("\x1b[1;5X"), {}},                   // unknown final
      {Text("\x1b[1\x01"), {{1, 0x1E}}},         // broken by a control: the control stays
      {Text("\x1b[12;"), {}},                    // cut short, input complete
      {{0x1B, '[', 0xFF}, {{0x98, 0}}},          // broken by a character (ÿ): it stays
      {Text("\x1b[99999999999999999999~"), {}},  // huge number: no overflow
      {Text("\x1b[" + std::string(40, '1') + "~q"), {{'q', 0x10}}},  // overlong: dropped
  });
}

TEST(KeyDecode, PartialSequencesWaitForMoreUnlessInputIsComplete) {
  struct PartialCase {
    Units units;
  } cases[] = {
      {Text("\x1b")},  {Text("\x1b[")},  {Text("\x1b[1;")}, {Text("\x1b[M !")},
      {Text("\x1bO")}, {Text("\x1bO5")}, {Text("\x1b[[")},
  };
  for (const PartialCase& c : cases) {
    KeyEvent key{1, 1};
    size_t used = 99;
    EXPECT_EQ(KeyDecode(c.units.data(), c.units.size(), false, &key, &used), KeyDecodePartial)
        << Describe(c.units);
    EXPECT_EQ(used, 0u) << Describe(c.units);
    EXPECT_EQ(key, (KeyEvent{1, 1})) << Describe(c.units);
  }
  // The same once the input is complete: a lone Esc is Esc; the others are dropped (Esc O: Alt-O).
  EXPECT_EQ(DecodeAll(Text("\x1b[")), std::vector<KeyEvent>{});
  EXPECT_EQ(DecodeAll(Text("\x1b[M !")), std::vector<KeyEvent>{});
  // More input completes a partial sequence into its key.
  Units more = Text("\x1b[1;5");
  KeyEvent key;
  size_t used = 0;
  EXPECT_EQ(KeyDecode(more.data(), more.size(), false, &key, &used), KeyDecodePartial);
  more.push_back('A');
  EXPECT_EQ(KeyDecode(more.data(), more.size(), false, &key, &used), KeyDecodeYes);
  EXPECT_EQ(key, (KeyEvent{0, 0x8D}));  // Ctrl-Up
  EXPECT_EQ(used, more.size());
}

TEST(KeyDecode, EveryAltLetterByKeyboardPosition) {
  const char* rows =
      "qwertyuiop"
      "asdfghjkl"
      "zxcvbnm";
  const uint8_t first_scan[] = {0x10, 0x1E, 0x2C};
  const int lengths[] = {10, 9, 7};
  int at = 0;
  for (int row = 0; row < 3; row++) {
    for (int i = 0; i < lengths[row]; i++, at++) {
      Units units = {0x1B, static_cast<uint32_t>(rows[at])};
      std::vector<KeyEvent> expected = {{0, static_cast<uint8_t>(first_scan[row] + i)}};
      EXPECT_EQ(DecodeAll(units), expected) << rows[at];
      // The Ctrl-letter pairs the same scan code with the control byte.
      KeyEvent ctrl = KeyFromAscii(static_cast<uint8_t>(rows[at] - 'a' + 1));
      if (rows[at] != 'h' && rows[at] != 'i' && rows[at] != 'm') {
        EXPECT_EQ(ctrl, (KeyEvent{static_cast<uint8_t>(rows[at] - 'a' + 1), expected[0].scan}));
      }
    }
  }
}

TEST(KeyDecode, EmptyInputTakesNothing) {
  KeyEvent key;
  size_t used = 5;
  EXPECT_EQ(KeyDecode(nullptr, 0, true, &key, &used), KeyDecodePartial);
  EXPECT_EQ(used, 0u);
}

}  // namespace

// The function-key prefix: Ctrl-F and what follows it, as typed, to the keys delivered.
TEST(KeyPrefix, EveryFunctionKeyCanBeTypedWithThePrefix) {
  const KeyEvent ctrl_f{0x06, 0x21};
  const struct {
    const char* what;
    std::vector<KeyEvent> typed;
    std::vector<KeyEvent> delivered;
  } cases[] = {
      {"plain keys pass",
       {KeyFromAscii('a'), KeyFromAscii('5')},
       {KeyFromAscii('a'), KeyFromAscii('5')}},
      {"Ctrl-F 3 is F3", {ctrl_f, KeyFromAscii('3')}, {KeyEvent{0, 0x3D}}},
      {"Ctrl-F 0 is F10", {ctrl_f, KeyFromAscii('0')}, {KeyEvent{0, 0x44}}},
      {"Ctrl-F s 5 is Shift-F5",
       {ctrl_f, KeyFromAscii('s'), KeyFromAscii('5')},
       {KeyEvent{0, 0x58}}},
      {"Ctrl-F S 6 is Shift-F6",
       {ctrl_f, KeyFromAscii('S'), KeyFromAscii('6')},
       {KeyEvent{0, 0x59}}},
      {"Ctrl-F a 5 is Alt-F5", {ctrl_f, KeyFromAscii('a'), KeyFromAscii('5')}, {KeyEvent{0, 0x6C}}},
      {"Ctrl-F c 1 is Ctrl-F1",
       {ctrl_f, KeyFromAscii('c'), KeyFromAscii('1')},
       {KeyEvent{0, 0x5E}}},
      {"Ctrl-F twice is Ctrl-F", {ctrl_f, ctrl_f, KeyFromAscii('3')}, {ctrl_f, KeyFromAscii('3')}},
      {"Esc cancels", {ctrl_f, KeyFromAscii(27), KeyFromAscii('3')}, {KeyFromAscii('3')}},
      {"another key ends the prefix and counts",
       {ctrl_f, KeyFromAscii('x'), KeyFromAscii('3')},
       {KeyFromAscii('x'), KeyFromAscii('3')}},
      {"a modifier letter then a non-digit counts as that key",
       {ctrl_f, KeyFromAscii('s'), KeyFromAscii('q')},
       {KeyFromAscii('q')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyPrefix prefix;
    std::vector<KeyEvent> delivered;
    for (const KeyEvent& key : c.typed) {
      KeyEvent out;
      if (KeyPrefixStep(&prefix, key, &out)) delivered.push_back(out);
    }
    ASSERT_EQ(delivered.size(), c.delivered.size());
    for (size_t i = 0; i < delivered.size(); ++i) {
      EXPECT_EQ(delivered[i].ascii, c.delivered[i].ascii) << i;
      EXPECT_EQ(delivered[i].scan, c.delivered[i].scan) << i;
    }
    EXPECT_EQ(prefix.stage, 0);
  }
}
