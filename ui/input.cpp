/*
 * Turns one poll of the keyboard and one read of the mouse into an InputTurn, which the small
 * predicates then interpret. InputRead does both halves at once; a loop that must act on a key
 * first calls InputReadKey and then InputReadMouse on the same turn.
 */
#include "ui/input.h"

#include <cstring>

#include "pc/clock.h"
#include "pc/mouse.h"
#include "pc/system.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/window.h"

InputTurn InputRead(const TextWindow* w) {
  InputTurn turn = InputReadKey();
  InputReadMouse(w, &turn);
  return turn;
}

InputTurn InputReadKey() {
  InputTurn turn;
  turn.ascii = KbdPoll(&turn.scan);
  turn.ending = PcEndRequested();
  return turn;
}

void InputReadMouse(const TextWindow* w, InputTurn* turn) {
  MouseRead();
  // Subtracting the window's corner makes the cells relative to its interior: screen row 12
  // becomes 2 in a window whose top is 10.
  const int top = w != nullptr ? w->top : 0;
  const int left = w != nullptr ? w->left : 0;
  if (MouseButtons == 0) {
    turn->buttons = turn->pressed = 0;
    turn->row = MouseY / MousePixelsPerCell - top;
    turn->col = MouseX / MousePixelsPerCell - left;
    return;
  }
  // This blocks until the buttons are up, so one press gives one click and not one per turn.
  const MouseClick click = MouseWaitRelease();
  turn->buttons = click.buttons;
  turn->pressed = click.pressed;
  turn->row = click.row - top;
  turn->col = click.col - left;
}

bool InputKey(const InputTurn& turn) {
  return turn.ascii != 0 || turn.scan != 0;
}

bool InputQuiet(const InputTurn& turn) {
  return !InputKey(turn) && turn.buttons == 0 && !turn.ending;
}

bool InputLeftClickOn(const InputTurn& turn, int row, int first_col, int last_col) {
  return (turn.buttons & MouseButtonLeft) != 0 && turn.row == row && turn.col >= first_col &&
         turn.col <= last_col;
}

void InputWaitKeyOrFooter(const TextWindow* w, const char* footer) {
  const int length = static_cast<int>(std::strlen(footer));
  // This repeats the centring of the footer: 25 characters in a width of 30 start at column 2 and
  // take clicks up to column 26.
  const int first = (w->width - length) / 2;
  for (;;) {
    InputTurn turn = InputReadKey();
    if (InputKey(turn) || turn.ending) return;
    InputReadMouse(w, &turn);
    if (InputLeftClickOn(turn, w->height, first, first + length - 1)) return;
    // After a click elsewhere the loop polls again without idling.
    if (turn.buttons == 0) PcIdle(InputIdleMs);
  }
}
