#pragma once
// Test fixture support: puts a simulated PK-232 on the far end of the headless serial line, so a
// test drives the program's own code against the controller as a user would.

#include <cstdint>
#include <functional>
#include <string>

#include "pc/headless/headless.h"
#include "sim/sim.h"

// Owns one simulated controller wired to the headless line for the life of the object.
struct SimLine {
  Sim* sim = nullptr;
  std::string received;  // every byte the controller got from the program
  // Called on every tick of the line after the controller's own, for a test that adds to what
  // the line carries.
  std::function<void(uint32_t now_ms)> after_tick;

  explicit SimLine(SimStart start) {
    SimOptions options;
    options.start = start;
    options.send = [](const uint8_t* bytes, size_t count) { HeadlessPeerSend(bytes, count); };
    sim = SimCreate(options);
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      received.append(reinterpret_cast<const char*>(bytes), count);
      SimReceive(sim, bytes, count, PcMillisForTests());
    };
    peer.on_tick = [this](uint32_t now_ms) {
      SimTick(sim, now_ms);
      if (after_tick) after_tick(now_ms);
    };
    peer.on_break = [this](bool on) {
      if (on) SimBreak(sim);
    };
    HeadlessSetPeer(peer);
  }
  ~SimLine() {
    HeadlessSetPeer(HeadlessPeer{});
    SimDestroy(sim);
  }
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  static uint32_t PcMillisForTests();
};

#include "pc/clock.h"
inline uint32_t SimLine::PcMillisForTests() {
  return PcMillis();
}
