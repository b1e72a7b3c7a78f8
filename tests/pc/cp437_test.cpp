/*
 * Checks the code page 437 table in both directions and the UTF-8 text made from it. Known pairs
 * pin single entries, while sweeps over the byte range catch a repeated or control code point that
 * the samples miss. The inverse is then checked by sending the table's own output back through it.
 */
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    uint32_t code_point;
  } cases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x03, 0x2665}, {0x07, 0x2022}, {0x0D, 0x266A},
      {0x10, 0x25BA}, {0x1F, 0x25BC}, {0x20, 0x0020}, {'A', 'A'},     {0x7E, '~'},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2}, {0xB0, 0x2591}, {0xB3, 0x2502},
      {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D}, {0xC4, 0x2500}, {0xC8, 0x255A},
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0},
      {0xF8, 0x00B0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point) << "byte 0x" << std::hex << int(c.byte);
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyphExceptNulShownBlank) {
  std::set<uint32_t> seen;
  // Byte 0 is left out because it maps to U+0020 just as 0x20 does and would count as a repeat.
  for (int byte = 1; byte < 256; byte++) {
    uint32_t code_point = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(code_point).second) << "byte 0x" << std::hex << byte << " repeats";
    EXPECT_FALSE(code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0))
        << "byte 0x" << std::hex << byte << " maps to a control character";
  }
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, FromUnicodeInvertsTheTableAboveAscii) {
  for (int byte = 0x80; byte < 256; byte++) {
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  EXPECT_EQ(Cp437FromUnicode('q'), 'q');
  EXPECT_EQ(Cp437FromUnicode(0x20AC), -1);  // the euro sign is not on the page
  EXPECT_EQ(Cp437FromUnicode(0x110000), -1);
}

TEST(Cp437, Utf8Forms) {
  struct Case {
    uint8_t byte;
    std::string utf8;
  } cases[] = {
      {'Z', "Z"}, {0x00, " "}, {0x80, "\xC3\x87"}, {0x01, "\xE2\x98\xBA"}, {0xCD, "\xE2\x95\x90"},
  };
  for (const Case& c : cases) {
    // The leading "<" shows that the bytes are appended and existing text is kept.
    std::string out = "<";
    Cp437AppendUtf8(&out, c.byte);
    EXPECT_EQ(out, "<" + c.utf8);
  }
  // Four bytes hold the longest UTF-8 form with no room for a terminator, so the string below is
  // built with an explicit length.
  char buffer[4];
  EXPECT_EQ(Utf8Encode(0x1F600, buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "\xF0\x9F\x98\x80");
  // Surrogates and values above 0x10FFFF have no UTF-8 form: length 0 reports that.
  EXPECT_EQ(Utf8Encode(0xD800, buffer), 0u);
  EXPECT_EQ(Utf8Encode(0x110000, buffer), 0u);
}

}  // namespace
