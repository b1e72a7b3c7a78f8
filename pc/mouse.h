#pragma once
// The mouse driver interface on the terminal's mouse reporting. Positions are the
// driver's virtual-screen pixels, 8 per character cell. Functions served: 0 reset, 1 show,
// 2 hide, 3 position and buttons, 4 move pointer, 8 vertical range, 10 text pointer. Without mouse
// reporting, function 0 answers 0 (no driver) and every other call does nothing and reports no
// buttons.

#include <cstdint>

// Driver functions, by their numbers in AX.
enum MouseFunction : uint16_t {
  MouseReset = 0,
  MouseShowPointer = 1,
  MouseHidePointer = 2,
  MousePosition = 3,
  MouseMovePointer = 4,
  MouseVerticalRange = 8,
  MouseTextPointer = 10,
};
// Driver pixels per character cell, across and down.
constexpr int MousePixelsPerCell = 8;
// Button bits of function 3.
constexpr uint16_t MouseButtonLeft = 1;
constexpr uint16_t MouseButtonRight = 2;

// Issues one driver call: ax = function, bx/cx/dx in and out. Returns the driver's AX.
uint16_t PcMouseInt(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx);
