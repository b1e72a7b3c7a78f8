
#include "link/serial.h"

#include <algorithm>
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

// The rings. Each position is owned by one side: the platform's reader advances the Rx write
// position (its thread, or the program's own wait, one at a time), the program the Rx read
// position; the program advances the Tx write position, the platform's writer the Tx read
// position. A slot is written before the position that hands it over moves (release), and read
// after the position that covers it was seen (acquire). RxKinds holds each received byte's place
// in the framing beside it.
static uint8_t RxRing[RxRingSize];
static RxKind RxKinds[RxRingSize];
static std::atomic<uint16_t> RxWrite{0};
static std::atomic<uint16_t> RxRead{0};
static uint8_t TxRing[TxRingSize];
static std::atomic<uint16_t> TxWrite{0};
static std::atomic<uint16_t> TxRead{0};

// Where the receiver is in the framing of the bytes stored so far. Belongs to the receiver.
enum RxParseState : uint8_t { ParseBetween, ParseControl, ParseData, ParseEscaped };
static std::atomic<RxParseState> RxParse{ParseBetween};
// Set by the program when it dropped every byte of a jammed ring: the receiver takes its next byte
// as one between frames.
static std::atomic<bool> RxResync{false};
// Set by a raw reader that lets received bytes gather (RxHoldWakes).
static std::atomic<bool> RxWakesHeld{false};
// The receiver's pace. In the middle of a frame the line's bytes gather this long before they
// are read: at 9600 baud about 20 bytes of it, one read in place of several; the frame is complete
// no more than that later.
constexpr int FrameGatherMs = 20;
// While wakes are held the program's waits read the line as they end; the service thread reads
// it only this often, for a program that has stopped waiting (the tty keeps far more than this
// much of a 9600-baud line, and of a 115200-baud one).
constexpr int HeldReadMs = 160;
// A raw reader holds its wakes once it has taken this many bytes since a wait last brought none
// (so not the echo of a typed key), through waits of at most this long: about 25 paints a second.
constexpr int RawStreamBytes = 16;
constexpr uint32_t RawGatherMs = 40;

// A full ring without a complete frame keeps, of the frame still arriving at its end, at most this
// many bytes: a host frame on the line is far shorter, escapes and all.
constexpr int JamKeepMax = 2048;

// The device of the port opened last, for messages; and whether its line was opened ahead of
// the PortOpen that takes it over (before the start-up, or again after the device went away).
static char OpenedDevice[256] = "";
static bool LineWaiting = false;

static uint16_t RxNext(uint16_t position) {
  return static_cast<uint16_t>((position + 1) % RxRingSize);
}
static uint16_t RxPrevious(uint16_t position) {
  return static_cast<uint16_t>((position + RxRingSize - 1) % RxRingSize);
}
static int RxSpan(uint16_t from, uint16_t to) {
  return (to - from + RxRingSize) % RxRingSize;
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

const char* DeviceForPort(uint16_t port_base) {
  if (SerialDeviceOverride[0] != '\0') return SerialDeviceOverride;
  if (StationDevice[0] != '\0') return StationDevice;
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

// Opens device for the line. Returns 0, or -1 with the reason in error.
static int OpenDevice(const char* device, char* error, size_t error_len) {
  if (PcSerialIsOpen()) PcSerialClose();
  LineWaiting = false;
  std::snprintf(OpenedDevice, sizeof OpenedDevice, "%s", device);
  SerialHooks hooks;
  hooks.rx_byte = RxStoreByte;
  hooks.tx_next = TxTakeByte;
  hooks.rx_pace = RxReadPace;
  return PcSerialOpen(device, PortBaud(), hooks, error, error_len);
}

int PortOpenEarly(uint16_t port_base, char* error, size_t error_len) {
  const char* device = DeviceForPort(port_base);
  if (device == nullptr) {
    std::snprintf(error, error_len, "port base 0x%X is not one of COM1 to COM4",
                  static_cast<unsigned>(port_base));
    return -1;
  }
  if (OpenDevice(device, error, error_len) != 0) return -1;
  LineWaiting = true;
  return 0;
}

void PortOpenAhead(uint16_t port_base) {
  const char* device = DeviceForPort(port_base);
  if (device != nullptr && LineWaiting && PcSerialIsOpen() &&
      std::strcmp(OpenedDevice, device) == 0)
    return;
  char error[400];
  if (PortOpenEarly(port_base, error, sizeof error) != 0) PortFail(error);
}

void PortOpen(uint16_t port_base) {
  const char* device = DeviceForPort(port_base);
  if (device == nullptr) {
    char message[96];
    std::snprintf(message, sizeof message, "port base 0x%X is not one of COM1 to COM4",
                  static_cast<unsigned>(port_base));
    PortFail(message);
  }
  // The line opened ahead of the start-up for this same device is the start-up's line.
  if (LineWaiting && PcSerialIsOpen() && std::strcmp(OpenedDevice, device) == 0) {
    LineWaiting = false;
    return;
  }
  char error[320];
  if (OpenDevice(device, error, sizeof error) != 0) PortFail(error);
}

int PortReopen(char* error, size_t error_len) {
  if (PcSerialReopen(error, error_len) != 0) return -1;
  LineWaiting = true;
  return 0;
}

bool PortRateSettable() {
  return PcSerialRateSettable();
}

bool PortIsNetwork() {
  return std::strncmp(OpenedDevice, "tcp:", 4) == 0;
}

void PortGone(uint32_t waited_ms) {
  char message[512];
  if (PortIsNetwork()) {
    std::snprintf(message, sizeof message,
                  "the connection to the server %s was lost (the server closed it or stopped "
                  "reading, or the network went away) and could not be made again within %u "
                  "seconds",
                  OpenedDevice, static_cast<unsigned>(waited_ms / 1000));
  } else {
    std::snprintf(message, sizeof message,
                  "the device %s went away (unplugged, or its other end closed) and did not "
                  "come back within %u seconds",
                  OpenedDevice, static_cast<unsigned>(waited_ms / 1000));
  }
  PortFail(message);
}

const char* PortDevice() {
  return OpenedDevice;
}

int PortBaud() {
  return ProgramConfig.baud_rate > 0 ? ProgramConfig.baud_rate : FallbackBaud;
}

void PortConfigure(int divisor) {
  RxParse.store(ParseBetween, std::memory_order_relaxed);
  RxResync.store(false);
  // The count stays the number of complete frames in the ring: none once it has been emptied,
  // and frames left unread across a close and reopen still count.
  uint16_t write = RxWrite.load(std::memory_order_acquire);
  int16_t frames = 0;
  for (uint16_t at = RxRead.load(std::memory_order_relaxed); at != write; at = RxNext(at)) {
    if (RxKinds[at] == RxEnd) ++frames;
  }
  FrameCount.store(frames);
  if (divisor > 0) PcSerialSetBaud(UartClock / divisor);
}

// FrameCount down by one as one indivisible step against the receiver, never below 0.
static void TakeFrameCount() {
  int16_t count = FrameCount.load();
  int16_t lower;
  do {
    lower = count > 0 ? static_cast<int16_t>(count - 1) : 0;
  } while (!FrameCount.compare_exchange_weak(count, lower));
}

int RxGetFrameByte(RxKind* kind) {
  uint16_t read = RxRead.load(std::memory_order_relaxed);
  if (read == RxWrite.load(std::memory_order_acquire)) return -1;
  uint8_t byte = RxRing[read];
  *kind = RxKinds[read];
  RxRead.store(RxNext(read), std::memory_order_release);
  // Whoever reads the ETB of a frame takes the frame out of the count, so that the count never
  // outgrows the ring, whether the frame receiver or a reader of raw bytes got there.
  if (*kind == RxEnd) TakeFrameCount();
  if (TraceOn) [[unlikely]]
    TraceRxByte(byte);
  return byte;
}

int RxGetByte() {
  RxKind kind;
  return RxGetFrameByte(&kind);
}

int RxClearJam() {
  if (FrameCount.load() != 0) return 0;
  uint16_t read = RxRead.load(std::memory_order_relaxed);
  uint16_t write = RxWrite.load(std::memory_order_acquire);
  if (RxNext(write) != read) return 0;
  // Full, so the receiver stores nothing until room is made here. Everything before the last
  // frame start is noise or a broken frame; the frame from there on may still be completed.
  uint16_t keep = write;
  for (uint16_t at = write; at != read;) {
    at = RxPrevious(at);
    if (RxKinds[at] == RxStart) {
      keep = at;
      break;
    }
  }
  if (RxSpan(keep, write) > JamKeepMax) keep = write;
  if (keep == write) RxResync.store(true);  // the frame the receiver is in is gone
  int dropped = RxSpan(read, keep);
  if (TraceOn) [[unlikely]] {
    for (uint16_t at = read; at != keep; at = RxNext(at)) TraceRxByte(RxRing[at]);
  }
  RxRead.store(keep, std::memory_order_release);
  return dropped;
}

// Queues byte without telling the writer; false when it can never leave.
static bool TxQueueByte(uint8_t byte) {
  uint16_t write = TxWrite.load(std::memory_order_relaxed);
  while (TxNext(write) == TxRead.load(std::memory_order_acquire)) {
    // Nobody will drain a ring whose device has gone; the byte could never leave.
    if (!PcSerialIsOpen()) return false;
    PcSerialTxKick();
    PcIdle(1);
  }
  TxRing[write] = byte;
  TxWrite.store(TxNext(write), std::memory_order_release);
  if (TraceOn) [[unlikely]]
    TraceTxByte(byte);
  return true;
}

void TxPutByte(uint8_t byte) {
  if (TxQueueByte(byte)) PcSerialTxKick();
}

void TxPutBytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!TxQueueByte(bytes[i])) return;
  }
  if (count > 0) PcSerialTxKick();
}

void PortClose() {
  if (TraceOn) [[unlikely]]
    TraceFlush();
  PcSerialClose();
  RxWakesHeld.store(false, std::memory_order_relaxed);  // nobody reads a closed port's bytes
}

// The place of the next stored byte in the framing; moves the receiver's state on.
static RxKind ClassifyByte(uint8_t byte) {
  if (RxResync.load(std::memory_order_relaxed) && RxResync.exchange(false))
    RxParse.store(ParseBetween, std::memory_order_relaxed);
  switch (RxParse.load(std::memory_order_relaxed)) {
    case ParseBetween:
      if (byte != SOH) return RxOutside;
      RxParse.store(ParseControl, std::memory_order_relaxed);
      return RxStart;
    case ParseControl:
      if (byte == SOH) return RxStart;  // two SOH start the frame afresh
      RxParse.store(ParseData, std::memory_order_relaxed);
      return RxControl;
    case ParseData:
      if (byte == SOH) {
        RxParse.store(ParseControl, std::memory_order_relaxed);
        return RxStart;  // the frame so far is broken off
      }
      if (byte == DLE) {
        RxParse.store(ParseEscaped, std::memory_order_relaxed);
        return RxEscape;
      }
      if (byte == ETB) {
        RxParse.store(ParseBetween, std::memory_order_relaxed);
        return RxEnd;
      }
      return RxData;
    case ParseEscaped:
      RxParse.store(ParseData, std::memory_order_relaxed);
      return RxData;  // literal, whatever it is
  }
  return RxOutside;
}

// One received byte, as the UART interrupt handler stores it. A byte that finds the ring full is
// lost and takes no part in the framing, so the bytes in the ring always frame as they were
// classified. The count is raised after the byte is visible, so a reader that sees the count
// finds the whole frame.
void RxStoreByte(uint8_t byte, bool line_error) {
  uint16_t write = RxWrite.load(std::memory_order_relaxed);
  uint16_t next = RxNext(write);
  uint16_t read = RxRead.load(std::memory_order_acquire);
  bool was_empty = write == read;
  // A byte damaged on the line is stored as "!": never a frame delimiter, always data.
  if (line_error) byte = LineErrorByte;
  if (next == read) {
    // Full: the byte goes into the free slot without moving the write position; it is lost, and
    // the next arrival overwrites it. Without a complete frame to read nobody would ever make
    // room, so the program is woken to clear the jam.
    RxRing[write] = byte;
    if (FrameCount.load() == 0) PcWake();
    return;
  }
  RxKind kind = ClassifyByte(byte);
  RxRing[write] = byte;
  RxKinds[write] = kind;
  RxWrite.store(next, std::memory_order_release);
  if (kind == RxEnd) FrameCount.fetch_add(1);
  // A waiting program wakes for a complete frame, or for the first byte in an empty ring (a
  // reader of raw bytes takes them as they come); the bytes in between only fill the ring. A
  // reader holding its wakes is woken when the ring is half full.
  if (RxWakesHeld.load(std::memory_order_relaxed)) {
    if (RxSpan(read, next) == RxRingSize / 2) PcWake();
  } else if (kind == RxEnd || was_empty) {
    PcWake();
  }
}

void RxHoldWakes(bool held) {
  RxWakesHeld.store(held, std::memory_order_relaxed);
}

SerialPace RxReadPace() {
  if (RxWakesHeld.load(std::memory_order_relaxed)) return {HeldReadMs, true};
  if (RxParse.load(std::memory_order_relaxed) != ParseBetween) return {FrameGatherMs, false};
  return {};
}

void RxRawIdle(int streamed_bytes, uint32_t max_ms) {
  if (streamed_bytes < RawStreamBytes) {
    PcIdle(max_ms);
    return;
  }
  RxHoldWakes(true);
  PcIdle(std::min(RawGatherMs, max_ms));
  RxHoldWakes(false);
}

void PortBreak(bool on) {
  PcSerialBreak(on);
}
