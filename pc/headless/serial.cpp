// The serial line of the headless backend: the program's bytes go straight to the test's peer
// when the driver kicks the writer, and the peer's bytes go straight into the driver's receive
// hook. Everything happens on the caller's thread, in order.

#include "pc/serial.h"

#include <cstdio>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "pc/headless/internal.h"
#include "pc/serialdevs.h"

static SerialHooks Hooks;
static bool LineOpen = false;
static bool LineLost = false;
static HeadlessPeer Peer;
static std::string Sent;
static std::string FailReason;
static int LineBaud = 0;
static bool LineRateSettable = true;
static bool Draining = false;

static std::vector<SerialDeviceName> ComPortDevices() {
  return {{"/dev/ttyS0", ""}, {"/dev/ttyS1", ""}, {"/dev/ttyS2", ""}, {"/dev/ttyS3", ""}};
}
static std::vector<SerialDeviceName> Devices = ComPortDevices();

// Hands everything the driver has queued to the peer. A peer that answers at once may make the
// program queue more from inside on_bytes; the outer call picks that up on its next pass.
static void DrainToPeer() {
  if (!LineOpen || Hooks.tx_next == nullptr || Draining) return;
  struct DrainScope {
    DrainScope() { Draining = true; }
    ~DrainScope() { Draining = false; }  // also when a test's peer throws
  } scope;
  std::vector<uint8_t> bytes;
  for (;;) {
    bytes.clear();
    for (int byte; (byte = Hooks.tx_next()) != -1;) bytes.push_back(static_cast<uint8_t>(byte));
    if (bytes.empty()) break;
    Sent.append(bytes.begin(), bytes.end());
    if (Peer.on_bytes) Peer.on_bytes(bytes.data(), bytes.size());
    if (!LineOpen) break;
  }
}

int PcSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len) {
  if (!FailReason.empty()) {
    std::snprintf(error, error_len, "cannot open %s: %s", device, FailReason.c_str());
    return -1;
  }
  Hooks = hooks;
  LineOpen = true;
  LineLost = false;
  LineBaud = baud;
  if (error_len > 0) error[0] = '\0';
  DrainToPeer();
  return 0;
}

bool PcSerialRateSettable() {
  return LineRateSettable;
}

void HeadlessSetRateSettable(bool settable) {
  LineRateSettable = settable;
}

int PcSerialSetBaud(int baud) {
  if (!LineOpen || baud <= 0) return -1;
  LineBaud = baud;
  return 0;
}

void PcSerialClose() {
  LineOpen = false;
  LineLost = false;
}

bool PcSerialLost() {
  return LineLost;
}

int PcSerialReopen(char* error, size_t error_len) {
  if (!FailReason.empty()) {
    std::snprintf(error, error_len, "cannot open the device: %s", FailReason.c_str());
    return -1;
  }
  LineOpen = true;
  LineLost = false;
  if (error_len > 0) error[0] = '\0';
  DrainToPeer();
  return 0;
}

void HeadlessLoseLine() {
  if (!LineOpen) return;
  LineOpen = false;
  LineLost = true;
  PcWake();
}

void PcSerialTxKick() {
  DrainToPeer();
}

void PcSerialBreak(bool on) {
  if (LineOpen && Peer.on_break) Peer.on_break(on);
}

bool PcSerialIsOpen() {
  return LineOpen;
}

void HeadlessSetPeer(HeadlessPeer peer) {
  Peer = std::move(peer);
}

void HeadlessPeerSend(const uint8_t* bytes, size_t count, bool line_error) {
  if (!LineOpen || Hooks.rx_byte == nullptr) return;  // nobody listens on a closed line
  for (size_t i = 0; i < count; ++i) Hooks.rx_byte(bytes[i], line_error);
  if (count > 0) PcWake();  // a wait in progress ends at once, as for the real line
}

void HeadlessPeerSend(const std::string& bytes) {
  HeadlessPeerSend(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
}

std::string HeadlessTakeSent() {
  std::string taken;
  taken.swap(Sent);
  return taken;
}

void HeadlessFailOpen(const std::string& reason) {
  FailReason = reason;
}

int HeadlessSerialBaud() {
  return LineOpen ? LineBaud : 0;
}

void HeadlessSerialTick(uint32_t now_ms) {
  if (Peer.on_tick) Peer.on_tick(now_ms);
}

void HeadlessSerialReset() {
  Hooks = SerialHooks{};
  LineOpen = false;
  LineLost = false;
  Peer = HeadlessPeer{};
  Sent.clear();
  FailReason.clear();
  LineBaud = 0;
  Draining = false;
  Devices = ComPortDevices();
  LineRateSettable = true;
}

void HeadlessSetSerialDevices(const std::vector<SerialDeviceName>& devices) {
  Devices = devices;
}

std::vector<SerialDeviceName> PcSerialDevices() {
  return Devices;
}
