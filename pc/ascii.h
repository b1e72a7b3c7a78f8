#pragma once
// The control characters the program gives a meaning, by their ASCII names, or by the key that
// types them where that is their meaning here (CtrlC, CtrlZ). On the line to the controller
// a host frame is SOH, a control byte, data, ETB, and inside the data a DLE makes the next byte
// literal; the same DLE marks a control character kept as text in a typed line or a macro.

#include <cstdint>

constexpr uint8_t NUL = 0x00;
constexpr uint8_t SOH = 0x01;
constexpr uint8_t CtrlC = 0x03;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t BS = 0x08;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t DLE = 0x10;
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
constexpr uint8_t ETB = 0x17;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t CtrlZ = 0x1A;  // ends a text file, and a message sent to the mailbox
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t DEL = 0x7F;
