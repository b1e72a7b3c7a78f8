#pragma once
// The mouse as the screens use it: driver calls, and the shared state of the last position
// request. The shared position is in driver pixels (8 per cell); a completed click is a cell.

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
// A completed click: every button seen down while it was held (1 left, 2 right, 3 both; terminals
// report one button an event, so a chord comes a button at a time), the buttons down when the
// press was seen, and the screen cell where it was seen.
struct MouseClick {
  uint16_t buttons = 0;
  uint16_t pressed = 0;
  int row = 0;
  int col = 0;
};
// Waits until no button is held (or a key, a move or a second's hold ends the wait: a terminal can
// lose a release) after MouseRead saw a press, and returns the click: the cell of the press and
// the buttons seen down meanwhile. The shared state stays as MouseRead left it.
MouseClick MouseWaitRelease();
// Function 3 on the shared state.
void MouseRead();
// Takes the next mouse report and forgets it: a screen that does not read the mouse calls it
// while it waits, so a click made there is not replayed on the screen below.
void MouseDrop();
void MouseShow();
void MouseHide();
// The shared state to no buttons at the top left.
void MouseStateReset();
