#pragma once
// The serial driver: the receive ring RxRing (32768 bytes) and the transmit ring TxRing (4096
// bytes), the count of complete host frames waiting in RxRing, and the operations that open,
// configure and close the port and move bytes through the rings. A ring is empty when its write and
// read positions are equal and full when one more write would make them equal, so one slot always
// stays free. Received bytes enter through RxStoreByte, which the platform's reader calls for every
// byte off the line; each byte is given its place in the host framing as it is stored, so that the
// count of complete frames and the frame receiver read the line the same way.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pc/serial.h"

constexpr int RxRingSize = 32768;
constexpr int TxRingSize = 4096;
// The UART's rate clock: baud rate = UartClock / divisor.
constexpr int UartClock = 115200;
// The rate used when the settings hold none.
constexpr int FallbackBaud = 9600;

// Complete frames in RxRing: raised when the ETB that completes a frame is stored, lowered when
// that ETB is read. Stray ETB bytes outside frames are not counted.
extern std::atomic<int16_t> FrameCount;

// A received byte's place in the host framing. A frame is SOH, a control byte, data, ETB; an
// unescaped SOH anywhere starts a new frame (the one it interrupts is broken off), a DLE in the
// data makes the next byte literal, and bytes between frames belong to none.
enum RxKind : uint8_t {
  RxOutside,  // between frames (command-mode text, line noise)
  RxStart,    // the SOH that starts a frame
  RxControl,  // the frame's control byte, whatever its value but SOH
  RxEscape,   // a DLE that makes the next data byte literal
  RxData,     // a data byte, escaped or not
  RxEnd,      // the unescaped ETB that completes the frame
};

// The COM port table: port base and interrupt line of COM1 to COM4 (index 0 to 3).
struct ComPort {
  uint16_t port_base;
  uint8_t irq;
  const char* device;  // the operating system's device for it
};
extern const ComPort ComPorts[4];

// The device used for the run whatever the settings say (--device, VORLANE_DEVICE); empty for none.
extern char SerialDeviceOverride[256];
// The device the port opens: the run's, else the station's, else the COM port's of port_base;
// nullptr when port_base is none of COM1 to COM4 and no device is named.
const char* DeviceForPort(uint16_t port_base);

// Opens the port that port_base names. A device that cannot be opened ends the program with a
// message naming the device and the reason, exit code 3. Takes over the line PortOpenEarly opened
// for the same device.
void PortOpen(uint16_t port_base);
// Opens the device of port_base before the start-up, so that a device that cannot be opened is
// reported before the screen is taken over. Returns 0, or -1 with the reason in error.
int PortOpenEarly(uint16_t port_base, char* error, size_t error_len);
// The same, unless the line of port_base's device is open and waiting already; a device that
// cannot be opened ends the program as in PortOpen (the screen restored first).
void PortOpenAhead(uint16_t port_base);
// The device went away: opens it again by the same path, at the same rate; the next PortOpen of
// it takes the line over. Returns 0, or -1 with the reason in error.
int PortReopen(char* error, size_t error_len);
// Ends the program because the device went away and did not come back within waited_ms: the
// screen restored, a message naming the device (the server, for a network device), exit code 3.
[[noreturn]] void PortGone(uint32_t waited_ms);
// True when the device of the port opened last is a network server's (tcp:HOST:PORT).
bool PortIsNetwork();
// True when the open port's line rate can be changed (not so over raw TCP, where the server sets
// it).
bool PortRateSettable();
// The device of the port opened last ("" before any), and the line rate the settings give it.
const char* PortDevice();
int PortBaud();
// The receiver's framing state to "between frames" and FrameCount to the frames left unread in
// RxRing (0 once it has been emptied), then the line's rate: divisor = 115200 / baud rate (0 keeps
// the rate). The line format is always 8 data bits, no parity, one stop bit: the platform opens
// it so.
void PortConfigure(int divisor);
// Next byte of RxRing as 0..255, or -1 when it is empty.
int RxGetByte();
// The same, with the byte's place in the framing.
int RxGetFrameByte(RxKind* kind);
// While held, received bytes wake a waiting program only once RxRing is half full, and the line
// is read at the pace of the reader's waits (pc/serial.h).
void RxHoldWakes(bool held);
// How the platform is to read the line's next bytes (pc/serial.h): gathered in the middle of a
// frame, at the waits' pace while wakes are held, else as they come.
SerialPace RxReadPace();
// PcIdle(max_ms) for a reader of raw bytes that has taken streamed_bytes since a wait last
// brought none. While text streams in, the wait is shorter and holds the wakes, so that the
// line's bytes gather and are shown about 25 times a second; keys still end it at once.
void RxRawIdle(int streamed_bytes, uint32_t max_ms);
// A full RxRing with no complete frame in it would never be read again: drops the bytes that can
// no longer become part of a frame (all but a short frame still arriving at its end), so that
// new bytes find room. Does nothing otherwise. Returns the number of bytes dropped.
int RxClearJam();
// Queues one byte in TxRing, waiting while it is full. A full ring whose device has gone away
// can never drain: the byte is dropped, and the link supervision notices the silence.
void TxPutByte(uint8_t byte);
// Queues count bytes as TxPutByte does, the writer told once they are all in: a frame leaves in
// one piece.
void TxPutBytes(const uint8_t* bytes, size_t count);
void PortClose();

// The receive half of the driver, one byte at a time: the byte's place in the framing, frame
// counting, the full-ring rule, and "!" for a byte received with a line error.
void RxStoreByte(uint8_t byte, bool line_error);

// Break on or off on the open port.
void PortBreak(bool on);
