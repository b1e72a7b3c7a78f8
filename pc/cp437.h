#pragma once
// Code page 437, the character set of the PC text screen: every byte 0x00-0xFF to the Unicode
// character the PC shows for it. The control range 0x01-0x1F and 0x7F are the PC's symbols
// (smileys, card suits, arrows, the house); 0x00 shows as a blank.

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode code point shown for a code page 437 byte.
uint32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte that shows code point, or -1 when the page has none. Code points below
// 0x80 are themselves (controls included); 0x00 answers 0.
int Cp437FromUnicode(uint32_t code_point);

// Appends the UTF-8 form of the character shown for byte.
void Cp437AppendUtf8(std::string* out, uint8_t byte);

// Writes the UTF-8 form of a code point into out (room for 4 bytes); returns its length (1 to 4),
// or 0 for a value that is no character.
size_t Utf8Encode(uint32_t code_point, char* out);
