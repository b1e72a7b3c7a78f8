
#include "link/serial.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "link/trace.h"
#include "pc/ascii.h"
#include "pc/clock.h"
#include "pc/serial.h"
#include "pc/system.h"
#include "ui/window.h"

std::atomic<int16_t> FrameCount{0};

const ComPort ComPorts[4] = {
    {0x3F8, 4, "/dev/ttyS0"},
    {0x2F8, 3, "/dev/ttyS1"},
    {0x3E8, 4, "/dev/ttyS2"},
    {0x2E8, 3, "/dev/ttyS3"},
};

char SerialDeviceOverride[256] = "";

constexpr uint8_t LineErrorByte = '!';

// The rings. Each position is owned by one side: the reader thread advances the Rx write
// position, the program the Rx read position; the program advances the Tx write position, the
// platform's writer the Tx read position. A slot is written before the position that hands it
// over moves (release), and read after the position that covers it was seen (acquire).
static uint8_t RxRing[RxRingSize];
static std::atomic<uint16_t> RxWrite{0};
static std::atomic<uint16_t> RxRead{0};
static uint8_t TxRing[TxRingSize];
static std::atomic<uint16_t> TxWrite{0};
static std::atomic<uint16_t> TxRead{0};

// 1 when the last byte stored was a DLE that escapes the next one. Belongs to the receiver.
static std::atomic<bool> EscapeFlag{false};

static uint16_t PortBase = 0;
static uint8_t PortIrq = 0;

static uint16_t RxNext(uint16_t position) {
  return static_cast<uint16_t>((position + 1) % RxRingSize);
}
static uint16_t TxNext(uint16_t position) {
  return static_cast<uint16_t>((position + 1) % TxRingSize);
}

// The transmit half, called by the platform's writer: the next byte to send, or -1.
static int TxTakeByte() {
  uint16_t read = TxRead.load(std::memory_order_relaxed);
  if (read == TxWrite.load(std::memory_order_acquire)) return -1;
  int byte = TxRing[read];
  TxRead.store(TxNext(read), std::memory_order_release);
  return byte;
}

static const char* DeviceForPort(uint16_t port_base) {
  if (SerialDeviceOverride[0] != '\0') return SerialDeviceOverride;
  for (const ComPort& port : ComPorts) {
    if (port.port_base == port_base) return port.device;
  }
  return nullptr;
}

// Ends the program before the link is up: the screen goes back first so that the message stays
// readable in the user's terminal.
[[noreturn]] static void PortFail(const char* message) {
  WinCloseAll();
  PcScreenStop();
  std::fprintf(stderr, "vorlane: %s\n", message);
  std::fflush(stderr);
  PcExit(3);
}

void PortOpen(uint16_t port_base, uint8_t irq) {
  PortBase = port_base;
  PortIrq = irq;
  const char* device = DeviceForPort(port_base);
  if (device == nullptr) {
    char message[96];
    std::snprintf(message, sizeof message, "port base 0x%X is not one of COM1 to COM4",
                  static_cast<unsigned>(port_base));
    PortFail(message);
  }
  if (PcSerialIsOpen()) PcSerialClose();
  SerialHooks hooks;
  hooks.rx_byte = RxStoreByte;
  hooks.tx_next = TxTakeByte;
  int baud = ProgramConfig.baud_rate > 0 ? ProgramConfig.baud_rate : FallbackBaud;
  char error[320];
  if (PcSerialOpen(device, baud, hooks, error, sizeof error) != 0) PortFail(error);
}

void PortConfigure(int divisor, int parity_code, int data_bits, int stop_bits) {
  // The line is always 8 data bits, no parity, one stop bit: the platform opens it so.
  (void)parity_code;
  (void)data_bits;
  (void)stop_bits;
  EscapeFlag.store(false, std::memory_order_relaxed);
  FrameCount.store(0);
  if (divisor > 0) PcSerialSetBaud(UartClock / divisor);
}

int RxGetByte() {
  uint16_t read = RxRead.load(std::memory_order_relaxed);
  if (read == RxWrite.load(std::memory_order_acquire)) return -1;
  uint8_t byte = RxRing[read];
  RxRead.store(RxNext(read), std::memory_order_release);
  if (TraceOn) [[unlikely]]
    TraceRxByte(byte);
  return byte;
}

void TxPutByte(uint8_t byte) {
  uint16_t write = TxWrite.load(std::memory_order_relaxed);
  while (TxNext(write) == TxRead.load(std::memory_order_acquire)) {
    // Nobody will drain a ring whose device has gone; the byte could never leave.
    if (!PcSerialIsOpen()) return;
    PcSerialTxKick();
    PcIdle(1);
  }
  TxRing[write] = byte;
  TxWrite.store(TxNext(write), std::memory_order_release);
  if (TraceOn) [[unlikely]]
    TraceTxByte(byte);
  PcSerialTxKick();
}

void PortClose() {
  if (TraceOn) [[unlikely]]
    TraceFlush();
  PcSerialClose();
}

// One received byte, as the UART interrupt handler stores it. The decision to count an ETB and
// the decision to store it use the same look at the read position, so a counted ETB is always
// in the ring; the count is raised after the byte is visible, so a reader that sees the count
// finds the whole frame.
void RxStoreByte(uint8_t byte, bool line_error) {
  uint16_t write = RxWrite.load(std::memory_order_relaxed);
  uint16_t next = RxNext(write);
  uint16_t read = RxRead.load(std::memory_order_acquire);
  bool room = next != read;
  bool was_empty = write == read;
  bool frame_end = false;
  if (line_error) {
    byte = LineErrorByte;
    EscapeFlag.store(false, std::memory_order_relaxed);
  } else if (EscapeFlag.load(std::memory_order_relaxed)) {
    EscapeFlag.store(false, std::memory_order_relaxed);
  } else if (byte == DLE) {
    EscapeFlag.store(true, std::memory_order_relaxed);
  } else if (byte == ETB) {
    frame_end = room;
    EscapeFlag.store(false, std::memory_order_relaxed);
  }
  // When the ring is full the byte goes into the free slot without moving the write position:
  // it is lost, and the next arrival overwrites it.
  RxRing[write] = byte;
  if (room) RxWrite.store(next, std::memory_order_release);
  if (frame_end) FrameCount.fetch_add(1);
  // A waiting program wakes for a complete frame, or for the first byte in an empty ring (a
  // reader of raw bytes takes them as they come); the bytes in between only fill the ring.
  if (frame_end || was_empty) PcWake();
}

void PortBreak(bool on) {
  PcSerialBreak(on);
}
