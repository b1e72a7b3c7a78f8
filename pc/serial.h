#pragma once
// The serial device that stands in for the PC's COM port: raw, 8 data bits, no parity, one stop
// bit, no flow control, DTR and RTS raised, opened exclusively with a lock file. A reader hands
// every received byte to the rx hook, in order and one call at a time, with line_error set for a
// byte the line damaged (parity, framing, overrun, break). A writer drains bytes from the tx hook,
// which returns -1 when nothing is waiting.
//
// Who reads the line, and when a byte wakes whom. Two readers take turns on a serial device, one
// at a time and in the order read: the device's service thread, and the program itself in its
// wait (PcIdle). The receiver says which through the rx_pace hook, which the wait asks as it
// begins and ends and the thread after every read. With gather_ms 0 the bytes are read as they
// come: a waiting program has the device in its own wait, ahead of the service thread and
// exclusively, so that a reply wakes the program alone, which reads it; what comes while the
// program is busy the thread reads. With gather_ms above 0 (the receiver is in the middle of a
// frame) the wait leaves the line alone and the thread, after a read, lets the next bytes gather
// that long in the device before it reads again. With wait_reads_at_end (a reader of raw bytes that
// shows them at its own pace) every wait of the program reads the line as it ends, and the thread
// reads it only every gather_ms, for a program that has stopped waiting. Bytes the wait reads end
// it; bytes the thread reads end a wait only when the rx hook calls PcWake. The receiver does so
// for a byte that finds its ring full with no complete frame in it, and otherwise for a complete
// frame and for the first byte into an empty ring, or, while a raw reader holds its wakes, only for
// the byte that fills the ring half. A network device (tcp:HOST:PORT) is read by its own thread
// alone.

#include <cstddef>
#include <cstdint>

// How the line's next bytes are to be read (see above); the receiver's answer.
struct SerialPace {
  int gather_ms = 0;               // 0: as they come; else the pause between the thread's reads
  bool wait_reads_at_end = false;  // the program's waits read the line as they end
};

struct SerialHooks {
  void (*rx_byte)(uint8_t byte, bool line_error) = nullptr;
  int (*tx_next)() = nullptr;
  // Optional: the receiver's pace; without it the bytes are read as they come.
  SerialPace (*rx_pace)() = nullptr;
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
