#pragma once
// The real terminal as the rest of the Linux backend sees it. terminal.cpp is the one file that
// speaks curses; the page, the keyboard, the mouse, the clock and program start and end are built
// on these calls. Rows and columns count from 0 at the top left.

#include <cstddef>
#include <cstdint>

#include "pc/render.h"

// Takes the terminal over: locale, full screen (alternate screen), raw keys, keypad, mouse
// reporting with motion, colours. After a TermStop the same screen is taken back. Returns 0, or -1
// with the reason in error.
int TermStart(char* error, size_t error_len);
// Gives the terminal back as it was: mouse modes and cursor shape reset, normal screen. Safe when
// not started.
void TermStop();
bool TermActive();
// For a crash: gives the terminal back with async-signal-safe calls alone (the prepared bytes that
// leave the alternate screen and the mouse modes, then the tty modes found at start). Does
// nothing when the terminal is not taken over.
void TermEmergencyRestore();

// The terminal's size now.
void TermSize(int* rows, int* cols);
RenderColours TermColours();
bool TermMousePresent();

// Paints changes (cells of the page, which sits at the top left) and places the cursor; with clear
// set the whole terminal is blanked first. Sends it all.
void TermPaint(const RenderChange* changes, size_t count, int cursor_row, int cursor_col,
               RenderCursorStyle cursor, bool clear);
// Blanks the terminal and shows message at the top left, wrapped to the width.
void TermShowMessage(const char* message);
void TermBell();

// One unit of input from the terminal.
enum TermInputKind { TermInputNone, TermInputUnit, TermInputMouse, TermInputResize, TermInputLost };
struct TermInput {
  TermInputKind kind = TermInputNone;
  uint32_t unit = 0;  // a character or a TermNamed key (pc/keys.h)
  int col = 0;        // mouse: the cell, and the buttons (bit 0 left, bit 1 right) that went
  int row = 0;        // down or up
  uint16_t pressed = 0;
  uint16_t released = 0;
};
// Reads one unit without waiting (an Esc may wait the short Esc delay for what follows).
TermInput TermRead();
// The descriptor to poll for input.
int TermInputFd();
