#pragma once
// The serial device that stands in for the PC's COM port: raw, 8 data bits, no parity, one stop
// bit, no flow control, DTR and RTS raised, opened exclusively with a lock file. A reader hands
// every received byte to the rx hook, in order and one call at a time, with line_error set for a
// byte the line damaged (parity, framing, overrun, break); it runs beside the program, or within
// the program's own wait (PcIdle). A writer drains bytes from the tx hook, which returns -1 when
// nothing is waiting.

#include <cstddef>
#include <cstdint>

struct SerialHooks {
  void (*rx_byte)(uint8_t byte, bool line_error) = nullptr;
  int (*tx_next)() = nullptr;
  // Optional: milliseconds the receiver would rather have the next bytes gather before the line
  // is read again (it is in the middle of a frame, or its reader lets them gather); 0 to read
  // them as they come. Asked after every read.
  int (*rx_gather_ms)() = nullptr;
  // Optional: true while the receiver's reader takes bytes at its own pace (it holds its wakes):
  // the program's waits then read the line as they end, and the reader only now and then, for a
  // program that has stopped waiting.
  bool (*rx_held)() = nullptr;
};

// Opens device at baud. Returns 0, or -1 with a message naming the device and the reason in
// error (always NUL-terminated).
int PcSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len);

// Changes the line rate of the open device. Returns 0 or -1.
int PcSerialSetBaud(int baud);
// True when the line rate of the open device can be changed: a serial device's always, a network
// device's only where its server took the RFC 2217 COM port option (over raw TCP the server's
// own setting is the line's rate).
bool PcSerialRateSettable();

// Stops the reader and writer, drops the lock and closes the device. Safe when not open.
void PcSerialClose();

// Tells the writer that the tx hook has bytes waiting.
void PcSerialTxKick();

// Break condition on (true) or off (false).
void PcSerialBreak(bool on);

// True while the device is open and usable (false after it went away).
bool PcSerialIsOpen();

// True once the open device has gone away (unplugged, the other end of a pseudo-terminal closed,
// a network connection dropped or its server no longer reading); cleared by PcSerialClose and by
// a reopen.
bool PcSerialLost();
// Opens the device of the last PcSerialOpen again, at the rate it ran at, with the same hooks.
// Returns 0, or -1 with the reason in error (always NUL-terminated).
int PcSerialReopen(char* error, size_t error_len);
