#include "ui/mouse.h"

#include <cstdint>

#include "config/settings.h"
#include "pc/clock.h"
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

// Nothing else happens while a button is held; the click counts where the press was seen.
void MouseWaitRelease() {
  for (;;) {
    uint16_t buttons = 0, x = 0, y = 0;
    MouseCall(MousePosition, &buttons, &x, &y);
    if (buttons == 0) break;
    PcIdle(InputIdleMs);
  }
  MouseX = static_cast<uint16_t>(MouseX / MousePixelsPerCell);
  MouseY = static_cast<uint16_t>(MouseY / MousePixelsPerCell);
}

void MouseRead() {
  MouseCall(MousePosition, &MouseButtons, &MouseX, &MouseY);
}

void MouseShow() {
  MouseCall(MouseShowPointer, nullptr, nullptr, nullptr);
}

void MouseHide() {
  MouseCall(MouseHidePointer, nullptr, nullptr, nullptr);
}

void MouseStateReset() {
  MouseButtons = 0;
  MouseX = 0;
  MouseY = 0;
}
