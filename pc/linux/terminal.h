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

// Paints next, which sits at the top left: with clear set the whole terminal is blanked first
// (to blanks of attribute 7 when TermErasesToBlank), then the band of scroll moves up, its
// vacated rows becoming blanks like vacated (when TermErasesToBlank), then the cells of changes
// are painted (those of the row the band's foot moves to may be painted on the foot before the
// scroll, which ends the same) and the cursor placed and shown as cursor says. All of it goes to
// the terminal in one write, whose length is returned.
size_t TermPaint(const VideoBuffer& next, const RenderScroll& scroll, VideoCell vacated,
                 const RenderChange* changes, size_t count, RenderCursorStyle cursor, bool clear);
// The blank a scroll would leave now in the rows it vacates: the look the terminal draws in.
VideoCell TermVacatedCell();
// True when the terminal can scroll a band of rows (a scroll region and index).
bool TermCanScroll();
// True when clearing and scrolling leave blanks in the current background (attribute 7 here).
bool TermErasesToBlank();
// Blanks the terminal and shows message at the top left, its lines broken at blanks to the
// width (TermWrapLines, pc/termsize.h).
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
