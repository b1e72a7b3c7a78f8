#pragma once
// The mouse as the screens use it: driver calls, and the shared state of the last position
// request. Positions are in driver pixels (8 per cell), or in cells after MouseWaitRelease.

#include <cstdint>

#include "pc/mouse.h"

// Button bits of the last position request (1 left, 2 right, 3 both) and the position.
extern uint16_t MouseButtons;
extern uint16_t MouseX;
extern uint16_t MouseY;

// One driver call (function: a MouseFunction); a null register gets a scratch word. Returns the
// driver's AX.
uint16_t MouseCall(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx);
// Resets the driver, sets the text pointer when the settings ask for it, and the vertical range.
void MouseInit(bool colour_monitor);
// Waits until no button is held (or a key, a move or a second's hold ends the wait: a terminal can
// lose a release); MouseX and MouseY become the cell of the press and MouseButtons every button
// seen down meanwhile.
void MouseWaitRelease();
// Function 3 on the shared state.
void MouseRead();
// Takes the next mouse report and forgets it: a screen that does not read the mouse calls it
// while it waits, so a click made there is not replayed on the screen below.
void MouseDrop();
void MouseShow();
void MouseHide();
// The shared state to no buttons at the top left.
void MouseStateReset();
