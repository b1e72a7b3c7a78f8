#pragma once
// The network serial port's fuzz entry, shared by the libFuzzer target and the replay test of the
// normal build: whatever a server sends, in pieces, between the program's own data, rate changes,
// BREAKs and a give-up on waiting, goes into the client's link. The program's data is then checked
// at a telnet server of its own (the simulated controller's port layer): under telnet every byte
// the program sent arrives there as sent, 255 and all.
//
// The input: a first byte picks the piece length and how often the program acts; the rest is the
// server's stream.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/rfc2217.h"
#include "sim/net/net_port.h"

struct ComLinkRun {
  bool telnet = false;
  bool intact = true;  // under telnet, the program's bytes arrived as sent
  size_t line = 0;     // line bytes the program got
};

inline ComLinkRun ComLinkFromBytes(const uint8_t* data, size_t size) {
  ComLinkRun run;
  uint8_t pick = size > 0 ? data[0] : 0;
  size_t piece = 1 + (pick & 0x1F);
  int act_every = 1 + (pick >> 5);
  ComLink* link = ComLinkCreate(9600);
  std::string wire;
  std::string program;
  std::string line;
  int step = 0;
  for (size_t at = 1; at < size; at += piece) {
    size_t count = size - at < piece ? size - at : piece;
    ComLinkFromServer(link, data + at, count);
    if (++step % act_every == 0) {
      uint8_t action = data[at];
      // Program data that uses the bytes a telnet stream cares about.
      const uint8_t bytes[] = {0x01, 0xFF, action, 0x17, 0xFF};
      ComLinkToServer(link, bytes, sizeof bytes);
      program.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
      if (action % 7 == 0) ComLinkSetBaud(link, 300 * (1 + action % 32));
      if (action % 11 == 0) ComLinkBreak(link, action % 2 == 0);
      if (action % 13 == 0) ComLinkQuiet(link);
    }
    ComLinkTakeServer(link, &wire);
    ComLinkTakeLine(link, &line);
  }
  ComLinkQuiet(link);
  ComLinkTakeServer(link, &wire);
  ComLinkTakeLine(link, &line);
  run.telnet = ComLinkModeOf(link) == ComLinkTelnet;
  run.line = line.size();
  ComLinkDestroy(link);

  if (run.telnet) {
    struct Peer {
      std::string data;
    } peer;
    NetPortHooks hooks;
    hooks.ctx = &peer;
    hooks.data = [](const uint8_t* bytes, size_t count, void* ctx) {
      static_cast<Peer*>(ctx)->data.append(reinterpret_cast<const char*>(bytes), count);
    };
    NetPort* port = NetPortCreate(hooks, 9600);
    NetPortFromClient(port, reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
    NetPortDestroy(port);
    run.intact = peer.data == program;
  }
  return run;
}
