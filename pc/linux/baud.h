#pragma once
// The line rates a tty takes, by their termios speed codes: one table for the serial port and the
// pseudo-terminal of the simulated controller.

#include <termios.h>

struct BaudCode {
  int baud;
  speed_t code;
};
inline constexpr BaudCode BaudCodes[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// The speed code of a rate; false when the tty has none for it.
inline bool BaudToCode(int baud, speed_t* code) {
  for (const BaudCode& entry : BaudCodes) {
    if (entry.baud == baud) {
      *code = entry.code;
      return true;
    }
  }
  return false;
}

// The rate of a speed code, 0 for a code not in the table.
inline int BaudFromCode(speed_t code) {
  for (const BaudCode& entry : BaudCodes) {
    if (entry.code == code) return entry.baud;
  }
  return 0;
}
