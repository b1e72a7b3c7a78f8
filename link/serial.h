#pragma once
// The serial driver: the receive ring RxRing (32768 bytes) and the transmit ring TxRing (4096
// bytes), the count of complete host frames waiting in RxRing, and the five operations the rest
// of the program uses. A ring is empty when its write and read positions are equal and full when
// one more write would make them equal, so one slot always stays free. Received bytes enter
// through RxStoreByte, which the platform's reader calls for every byte off the line.

#include <atomic>
#include <cstdint>

constexpr int RxRingSize = 32768;
constexpr int TxRingSize = 4096;
// The UART's rate clock: baud rate = UartClock / divisor.
constexpr int UartClock = 115200;
// The rate used when the settings hold none.
constexpr int FallbackBaud = 9600;

// Complete frames (unescaped ETB bytes) stored in RxRing and not yet taken by the frame receiver.
extern std::atomic<int16_t> FrameCount;

// The COM port table: port base and interrupt line of COM1 to COM4 (index 0 to 3).
struct ComPort {
  uint16_t port_base;
  uint8_t irq;
  const char* device;  // the operating system's device for it
};
extern const ComPort ComPorts[4];

// The device used for the run whatever the settings say (--device, VORLANE_DEVICE); empty for none.
extern char SerialDeviceOverride[256];

// Opens the port that port_base names. A device that cannot be opened ends the program with a
// message naming the device and the reason, exit code 3.
void PortOpen(uint16_t port_base, uint8_t irq);
// Escape flag and FrameCount to 0, then the line: divisor = 115200 / baud rate.
void PortConfigure(int divisor, int parity_code, int data_bits, int stop_bits);
// Next byte of RxRing as 0..255, or -1 when it is empty.
int RxGetByte();
// Queues one byte in TxRing, waiting while it is full. A full ring whose device has gone away
// can never drain: the byte is dropped, and the link supervision notices the silence.
void TxPutByte(uint8_t byte);
void PortClose();

// The receive half of the driver, one byte at a time: escape flag, frame counting, the full-ring
// rule, and "!" for a byte received with a line error.
void RxStoreByte(uint8_t byte, bool line_error);

// Break on or off on the open port.
void PortBreak(bool on);
