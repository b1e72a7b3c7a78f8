#pragma once
// The serial device behind a serial-to-network server, named tcp:HOST:PORT (HOST a name, an IPv4
// address or an IPv6 one in brackets). The same operations as the tty in pc/serial.h, which hands
// such a name here. A connection that drops is made again to the same address for the length of
// the retry window; until then the device counts as open and bytes for it are dropped, as on a
// line whose cable is out.

#include <cstddef>

#include "pc/serial.h"

// True for a device name that names a network address (it begins with "tcp:").
bool NetSerialIsAddress(const char* device);

int NetSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len);
int NetSerialSetBaud(int baud);
void NetSerialClose();
void NetSerialTxKick();
void NetSerialBreak(bool on);
bool NetSerialIsOpen();
// True while a network device is the open one.
bool NetSerialActive();
