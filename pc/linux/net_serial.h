#pragma once
// The serial device behind a serial-to-network server, named tcp:HOST:PORT (HOST a name, an IPv4
// address or an IPv6 one in brackets). The same operations as the tty in pc/serial.h, which hands
// such a name here. A connection that drops, or whose server leaves what is sent to it unread past
// a bound, is a device that went away (NetSerialLost); NetSerialReopen connects to the same
// address again. The waits of opening and reopening end early for a signal that asks the program
// to end.

#include <cstddef>

#include "pc/serial.h"

// True for a device name that names a network address (it begins with "tcp:").
bool NetSerialIsAddress(const char* device);

int NetSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len);
int NetSerialSetBaud(int baud);
// True when the server takes a new line rate (it speaks RFC 2217 and took the COM port option).
bool NetSerialRateSettable();
void NetSerialClose();
void NetSerialTxKick();
void NetSerialBreak(bool on);
bool NetSerialIsOpen();
// True while a network device is the open one.
bool NetSerialActive();
// True once the open network device was lost; cleared by a close and an open.
bool NetSerialLost();
// Connects again to the address of the last open, at its rate and with its hooks.
int NetSerialReopen(char* error, size_t error_len);
