#include "ui/mouse.h"

#include <cstdint>

#include "config/settings.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "ui/keys.h"
#include "ui/video.h"

uint16_t MouseButtons = 0;
uint16_t MouseX = 0;
uint16_t MouseY = 0;

// A request whose caller passes no word for a register gets a scratch word for it.
uint16_t MouseCall(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  uint16_t scratch_bx = 0, scratch_cx = 0, scratch_dx = 0;
  return PcMouseInt(function, bx ? bx : &scratch_bx, cx ? cx : &scratch_cx, dx ? dx : &scratch_dx);
}

// The text pointer keeps the character under it and recolours the cell: on a colour screen its
// red background bit flips and the rest goes black, on a monochrome one the background inverts.
void MouseInit(bool colour_monitor) {
  if (MouseCall(MouseReset, &MouseButtons, &MouseX, &MouseY) == 0) return;  // no mouse
  MouseButtons = 0;
  if (ProgramConfig.init_mouse_cursor != 0) {
    MouseX = colour_monitor ? 0x40FF : 0x70FF;
    MouseY = colour_monitor ? 0x4000 : 0x7000;
    MouseCall(MouseTextPointer, &MouseButtons, &MouseX, &MouseY);
  }
  MouseX = 0;
  MouseY = static_cast<uint16_t>((VidRows() - 1) * MousePixelsPerCell);
  MouseCall(MouseVerticalRange, &MouseButtons, &MouseX, &MouseY);
}

// A terminal can lose a release: after this long with a button held the wait ends anyway.
constexpr uint32_t ReleaseWaitMs = 1000;
// The buttons of a wait that ended without their release; they read as up until they change or
// the pointer moves, so one lost release is not taken for a click on every pass.
static uint16_t StuckButtons = 0;
static uint16_t StuckX = 0;
static uint16_t StuckY = 0;

// Nothing else happens while a button is held; the click counts where the press was seen. The
// wait also ends on a key, a move to another cell, or after ReleaseWaitMs, so a lost release never
// stops the program. MouseButtons becomes every button seen down: a left press and a right press
// while it is held are both buttons, as terminals report one button an event.
MouseClick MouseWaitRelease() {
  const uint32_t start = PcMillis();
  const uint16_t pressed = MouseButtons;
  uint16_t seen = pressed;
  const uint16_t press_x = MouseX, press_y = MouseY;
  for (;;) {
    uint16_t buttons = 0, x = 0, y = 0;
    MouseCall(MousePosition, &buttons, &x, &y);
    seen = static_cast<uint16_t>(seen | buttons);
    if (buttons == 0) {
      StuckButtons = 0;
      break;
    }
    const bool moved = x / MousePixelsPerCell != press_x / MousePixelsPerCell ||
                       y / MousePixelsPerCell != press_y / MousePixelsPerCell;
    if (moved || PcKeyWaiting() || PcMillis() - start >= ReleaseWaitMs) {
      StuckButtons = buttons;
      StuckX = x;
      StuckY = y;
      break;
    }
    // A bounded wait: it wakes for the release or a key, and in time for the timeout.
    const uint32_t waited = PcMillis() - start;
    PcIdle(ReleaseWaitMs - waited);
  }
  return MouseClick{.buttons = seen,
                    .pressed = pressed,
                    .row = press_y / MousePixelsPerCell,
                    .col = press_x / MousePixelsPerCell};
}

void MouseRead() {
  MouseCall(MousePosition, &MouseButtons, &MouseX, &MouseY);
  if (StuckButtons == 0) return;
  if (MouseButtons == StuckButtons && MouseX == StuckX && MouseY == StuckY) {
    MouseButtons = 0;  // still the press whose release was lost
  } else {
    StuckButtons = 0;
  }
}

void MouseDrop() {
  uint16_t buttons = 0, x = 0, y = 0;
  MouseCall(MousePosition, &buttons, &x, &y);
}

void MouseShow() {
  MouseCall(MouseShowPointer, nullptr, nullptr, nullptr);
}

void MouseHide() {
  MouseCall(MouseHidePointer, nullptr, nullptr, nullptr);
}

void MouseStateReset() {
  StuckButtons = 0;
  MouseButtons = 0;
  MouseX = 0;
  MouseY = 0;
}
