#pragma once
// Padding in terminal descriptions. A terminfo string may ask for a delay after it is sent:
// "$<5>" is 5 ms, "$<1.5*>" 1.5 ms per line affected, "$<100/>" 100 ms even where the terminal
// has flow control. The delays served hardware terminals of the 1980s at low line rates; a
// terminal emulator needs none, and the hardware ones that are still met (VT100, VT220, the
// Linux console) keep up through flow control, which their entries say (xon). Written as they
// stand, the marks would show as text.

#include <string>

// cap without its padding marks. A "$<" that does not open a delay (no digit or "." after it,
// or no ">" to close it) is text and stays.
std::string TermPaddingRemoved(const char* cap);
