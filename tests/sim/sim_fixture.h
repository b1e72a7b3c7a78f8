#pragma once
// Fixture for the simulated controller's tests: one controller on a clock the test moves, with
// everything it sends collected, and a reader of host blocks written independently of the
// controller's own encoder.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

struct WireFrame {
  uint8_t control = 0;
  std::string data;  // escapes removed
};

// Splits bytes into host blocks; fails the test on anything outside a block.
inline std::vector<WireFrame> ParseFrames(const std::string& wire) {
  std::vector<WireFrame> frames;
  size_t i = 0;
  while (i < wire.size()) {
    EXPECT_EQ(wire[i], '\x01') << "byte outside a block at " << i;
    if (wire[i] != '\x01' || i + 1 >= wire.size()) break;
    WireFrame frame;
    frame.control = static_cast<uint8_t>(wire[i + 1]);
    i += 2;
    bool ended = false;
    while (i < wire.size()) {
      char c = wire[i++];
      if (c == '\x10' && i < wire.size()) {
        frame.data += wire[i++];
      } else if (c == '\x17') {
        ended = true;
        break;
      } else {
        EXPECT_NE(c, '\x01') << "unescaped SOH inside a block";
        frame.data += c;
      }
    }
    EXPECT_TRUE(ended) << "block without its ETB";
    frames.push_back(frame);
  }
  return frames;
}

// A command or data block as the program sends it, with DLE in front of SOH, DLE and ETB.
inline std::string Block(uint8_t control, const std::string& payload) {
  std::string block = "\x01";
  block += static_cast<char>(control);
  for (char c : payload) {
    if (c == '\x01' || c == '\x10' || c == '\x17') block += '\x10';
    block += c;
  }
  block += '\x17';
  return block;
}

inline std::string Status(const std::string& mnemonic, int code) {
  return mnemonic + static_cast<char>(code);
}

struct SimFixture {
  Sim* sim = nullptr;
  std::string out;
  uint32_t now = 1000;

  explicit SimFixture(SimStart start, int traffic_speed = 0, uint32_t seed = 1) {
    SimOptions options;
    options.start = start;
    options.seed = seed;
    options.traffic_speed = traffic_speed;
    options.send = [this](const uint8_t* bytes, size_t count) {
      out.append(reinterpret_cast<const char*>(bytes), count);
    };
    sim = SimCreate(options);
  }
  ~SimFixture() { SimDestroy(sim); }
  SimFixture(const SimFixture&) = delete;
  SimFixture& operator=(const SimFixture&) = delete;

  void Send(const std::string& bytes) {
    SimReceive(sim, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now);
  }
  // Moves the clock on in 1 ms steps, ticking at each, as the platforms do.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) SimTick(sim, ++now);
  }
  std::string Take() {
    std::string taken;
    taken.swap(out);
    return taken;
  }
  // Sends a block and returns the frames that came straight back.
  std::vector<WireFrame> Exchange(uint8_t control, const std::string& payload) {
    Take();
    Send(Block(control, payload));
    return ParseFrames(Take());
  }
  // The data of the one reply to a command (empty, with a test failure, when not exactly one).
  std::string Reply(uint8_t control, const std::string& payload) {
    std::vector<WireFrame> frames = Exchange(control, payload);
    EXPECT_EQ(frames.size(), 1u) << "to " << payload;
    if (frames.size() != 1) return "";
    EXPECT_EQ(frames[0].control, control) << "to " << payload;
    return frames[0].data;
  }
  std::string Command(const std::string& payload) { return Reply(0x4F, payload); }
  WireFrame Poll() {
    std::vector<WireFrame> frames = Exchange(0x4F, "GG");
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? WireFrame{} : frames[0];
  }
  // Polls until "GG" says nothing waits; the frames that came before it.
  std::vector<WireFrame> PollAll() {
    std::vector<WireFrame> frames;
    for (int i = 0; i < 1000; ++i) {
      WireFrame frame = Poll();
      if (frame.control == 0x4F && frame.data == std::string("GG") + '\0') return frames;
      frames.push_back(frame);
    }
    ADD_FAILURE() << "polls never ran dry";
    return frames;
  }
  // The text of every frame with control byte control among those polled now.
  std::string PolledText(uint8_t control) {
    std::string text;
    for (const WireFrame& frame : PollAll()) {
      if (frame.control == control) text += frame.data;
    }
    return text;
  }
};
