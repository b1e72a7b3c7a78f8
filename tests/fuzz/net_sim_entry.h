#pragma once
// The TCP client's fuzz entry, shared by the libFuzzer target and the replay test of the normal
// build: what a client of pk232sim --listen may send goes through the port layer (raw, or telnet
// with RFC 2217 when the first byte is IAC) into a simulated controller, in pieces with the clock
// moving between them. The first byte picks the controller's start state and the piece length.
// Afterwards a break, the autobaud and HOST ON must bring the controller to host mode, where it
// answers a query: whatever a client sent, the controller is not left stuck.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/net/net_port.h"
#include "sim/sim.h"

struct NetSimRun {
  size_t sent = 0;      // bytes the client got back
  bool answers = true;  // the controller answered the query afterwards
};

inline NetSimRun NetSimFromBytes(const uint8_t* data, size_t size) {
  NetSimRun run;
  struct Wire {
    NetPort* port = nullptr;
    Sim* sim = nullptr;
    std::string out;
  } wire;
  uint8_t pick = size > 0 ? data[0] : 0;
  SimOptions options;
  options.start = static_cast<SimStart>(pick % 3);  // power-on, command, host
  options.seed = 232;
  options.traffic_speed = 20;
  options.send = [&wire](const uint8_t* bytes, size_t count) {
    NetPortToClient(wire.port, bytes, count);
  };
  wire.sim = SimCreate(options);
  NetPortHooks hooks;
  hooks.ctx = &wire;
  hooks.data = [](const uint8_t* bytes, size_t count, void* ctx) {
    auto* w = static_cast<Wire*>(ctx);
    SimReceive(w->sim, bytes, count, 0);
  };
  hooks.send = [](const uint8_t* bytes, size_t count, void* ctx) {
    static_cast<Wire*>(ctx)->out.append(reinterpret_cast<const char*>(bytes), count);
  };
  hooks.line_break = [](void* ctx) { SimBreak(static_cast<Wire*>(ctx)->sim); };
  wire.port = NetPortCreate(hooks, 9600);

  size_t piece = 1 + (pick >> 2) % 64;
  uint32_t now = 1000;
  for (size_t at = 1; at < size; at += piece) {
    NetPortFromClient(wire.port, data + at, size - at < piece ? size - at : piece);
    now += 37;
    SimTick(wire.sim, now);
  }
  SimTick(wire.sim, now + 60000);

  // Back to a known state on the controller's own line, past the port layer.
  SimBreak(wire.sim);
  const std::string reset = "*\x18HOST ON\r\x01\x01OHP\x17";
  wire.out.clear();
  NetPortDestroy(wire.port);
  wire.port = nullptr;
  NetPortHooks raw;
  raw.ctx = &wire;
  raw.send = hooks.send;
  wire.port = NetPortCreate(raw, 9600);
  SimReceive(wire.sim, reinterpret_cast<const uint8_t*>(reset.data()), reset.size(), now + 60001);
  run.sent = wire.out.size();
  run.answers = wire.out.find("\x01OHPY\x17") != std::string::npos ||
                wire.out.find("\x01OHPN\x17") != std::string::npos;
  NetPortDestroy(wire.port);
  SimDestroy(wire.sim);
  return run;
}
