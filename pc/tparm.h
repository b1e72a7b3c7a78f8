#pragma once
// The parameters of terminal description strings, filled in as terminfo's tparm does: "%p1%d"
// pushes the first parameter and writes it in decimal, "%i" counts rows and columns from 1,
// "%?...%t...%e...%;" chooses, "%{n}" pushes a constant, and so on. The painting builds its
// cursor moves, scroll regions and colours with it, so that it needs no curses to be tested.

#include <string>

// cap with p1 and p2 filled in. Numbers only; a "%s" or "%l" takes nothing and writes nothing,
// a division by zero gives 0, a "%c" of 0 writes the byte 0x80 (a NUL would end the string), one of
// 256 or another multiple of it ends the string there.
std::string TermExpand(const char* cap, int p1 = 0, int p2 = 0);
