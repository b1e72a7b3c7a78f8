#pragma once
// The control characters the program gives a meaning, by their ASCII names. On the line to the
// controller a host frame is SOH, a control byte, data, ETB, and inside the data a DLE makes the
// next byte literal; the same DLE marks a control character kept as text in a typed line or a
// macro.

#include <cstdint>

constexpr uint8_t SOH = 0x01;
constexpr uint8_t DLE = 0x10;
constexpr uint8_t ETB = 0x17;
