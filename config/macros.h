#pragma once
// The keyboard macros: ten texts, one per key Alt-1 .. Alt-9, Alt-0, held for the whole run. The
// entry of a key is its scan code minus 0x78 (Alt-1 is entry 0, Alt-0 entry 9). A text holds any
// byte but NUL; a control character is stored behind a DLE, as the line editor's Ctrl-P gives it.

#include <cstdint>

constexpr int MacroCount = 10;
constexpr int MacroTextSize = 61;  // 60 characters and the NUL
constexpr uint8_t MacroFirstScan = 0x78;

// All empty until a macro file is loaded.
extern char MacroTable[MacroCount][MacroTextSize];

// The entry of an Alt-digit key, nullptr for any other scan code.
const char* MacroForScan(uint8_t scan);
// Every macro empty.
void MacrosReset();
