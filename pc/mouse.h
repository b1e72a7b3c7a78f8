#pragma once
// The DOS mouse driver (interrupt 33h) on the terminal's mouse reporting. Positions are the
// driver's virtual-screen pixels, 8 per character cell. Functions served: 0 reset, 1 show,
// 2 hide, 3 position and buttons, 4 move pointer, 8 vertical range, 10 text pointer. Without mouse
// reporting, function 0 answers 0 (no driver) and every other call does nothing and reports no
// buttons.

#include <cstdint>

// Issues one driver call: ax = function, bx/cx/dx in and out. Returns the driver's AX.
uint16_t PcMouseInt(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx);
