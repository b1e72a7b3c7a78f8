#pragma once
// Fixture for the link tests: a fresh headless platform with the port open at 9600 baud and the
// rings drained, and a scripted controller that parses the frames the program sends and answers
// them as the test says.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"

inline std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// Runs body and returns the exit code it ended the program with, or -1 when it returned.
template <typename Body>
inline int ExitCodeOf(Body body) {
  try {
    body();
  } catch (const HeadlessExit& exit) {
    return exit.code;
  }
  return -1;
}

// The incoming-frame handler for the exchanges: the frame the exchange took is dropped.
inline void TakeFrameForTest(Frame& /*frame*/) {}

inline void DrainRx() {
  while (RxGetByte() != -1) {
  }
  FrameCount.store(0);
}

// One frame as the scripted controller saw it.
struct PeerFrame {
  int sync = 0;  // SOH bytes before the control byte
  uint8_t control = 0;
  std::string data;  // escapes removed
  uint32_t at_ms = 0;
};

// The far end of the line. Bytes outside frames go to raw; each complete frame to frames and to
// on_frame, which may answer with Reply. Replies can also be timed with ReplyAt.
struct ScriptedPeer {
  std::string raw;
  std::vector<uint32_t> byte_ms;  // arrival time of every byte the program sent
  std::vector<PeerFrame> frames;
  std::function<void(const PeerFrame&)> on_frame;
  std::function<void(uint8_t)> on_raw;
  std::vector<std::pair<uint32_t, std::string>> timed;

  void Install() {
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        byte_ms.push_back(PcMillis());
        Feed(bytes[i]);
      }
    };
    peer.on_tick = [this](uint32_t now_ms) {
      for (size_t i = 0; i < timed.size();) {
        if (timed[i].first <= now_ms) {
          std::string bytes = timed[i].second;
          timed.erase(timed.begin() + static_cast<long>(i));
          HeadlessPeerSend(bytes);
        } else {
          ++i;
        }
      }
    };
    HeadlessSetPeer(peer);
  }
  static void Reply(const std::string& bytes) { HeadlessPeerSend(bytes); }
  void ReplyAt(uint32_t at_ms, const std::string& bytes) { timed.push_back({at_ms, bytes}); }

 private:
  enum { Idle, Control, Data } state_ = Idle;
  bool escaped_ = false;
  PeerFrame current_;

  void Feed(uint8_t byte) {
    switch (state_) {
      case Idle:
        if (byte == SOH) {
          current_ = PeerFrame{};
          current_.sync = 1;
          state_ = Control;
        } else {
          raw += static_cast<char>(byte);
          if (on_raw) on_raw(byte);
        }
        break;
      case Control:
        if (byte == SOH) {
          ++current_.sync;
        } else {
          current_.control = byte;
          state_ = Data;
        }
        break;
      case Data:
        if (escaped_) {
          current_.data += static_cast<char>(byte);
          escaped_ = false;
        } else if (byte == DLE) {
          escaped_ = true;
        } else if (byte == ETB) {
          current_.at_ms = PcMillis();
          state_ = Idle;
          frames.push_back(current_);
          if (on_frame) on_frame(frames.back());
        } else {
          current_.data += static_cast<char>(byte);
        }
        break;
    }
  }
};

struct LinkTest : testing::Test {
  ScriptedPeer peer;

  void SetUp() override {
    HeadlessReset();
    ProgramConfig = ProgramSettings{};
    SerialDeviceOverride[0] = '\0';
    QuietErrors = false;
    RxFrame = Frame{};
    HeldFrames = HeldFrameStore{};
    IncomingFrameHandler = TakeFrameForTest;
    PortOpen(0x3F8);
    PortConfigure(12);
    DrainRx();
    peer = ScriptedPeer{};
    peer.Install();
    HeadlessTakeSent();
  }
  void TearDown() override {
    PortClose();
    HeadlessReset();
  }
};
