#pragma once
// One turn of a loop that waits for the operator: the keyboard polled once and the mouse read
// once. A press is waited out (MouseWaitRelease) and comes back as a click on the cell where it
// was seen. Cells are in the coordinates of the window the caller names: (0, 0) is the first cell
// of its interior, its bottom border is row height; with no window they are screen cells.

#include <cstdint>

struct TextWindow;

struct InputTurn {
  uint8_t ascii = 0;  // the key, or 0 with scan 0 when none was waiting
  uint8_t scan = 0;
  uint16_t buttons = 0;  // the click's buttons (1 left, 2 right, 3 both); 0 when no click
  uint16_t pressed = 0;  // the buttons down when the press was seen (MouseClick)
  int row = 0;           // the click's cell, or the cell under the pointer when there is none
  int col = 0;
  bool ending = false;  // the program is ending (PcEndRequested): nobody is left to answer
};

// Polls the keyboard and reads the mouse once, for cells in w (screen cells when w is null).
InputTurn InputRead(const TextWindow* w);
// The two halves of a turn, for a loop that acts on some keys before it reads the mouse: the key
// (and whether the program is ending), then the mouse, read once into turn's click or pointer
// cell.
InputTurn InputReadKey();
void InputReadMouse(const TextWindow* w, InputTurn* turn);
// True when the turn brought a key.
bool InputKey(const InputTurn& turn);
// True when the turn brought nothing: the loop may idle.
bool InputQuiet(const InputTurn& turn);
// True for a left click on row between the columns first and last.
bool InputLeftClickOn(const InputTurn& turn, int row, int first_col, int last_col);
// Waits for any key, a left click on the footer text of w, or the end of the program; the key is
// consumed.
void InputWaitKeyOrFooter(const TextWindow* w, const char* footer);
