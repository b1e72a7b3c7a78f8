#pragma once
// The terminal loop's fuzz entry, shared by the libFuzzer target and the replay test of the normal
// build: the PACKET screen runs on the headless clock against a scripted controller (commands
// answered at once, typed data acknowledged at the next poll, polls answered "GG"), while line
// noise from the input (tests/fuzz/line_noise.h says how its first two bytes shape it) arrives in
// bursts for up to 1.2 seconds, more than a ring's worth when the input asks for it. An operator
// types a line of eight keys over and over, a key every KeyGapMs, and leaves with Esc.
//
// The controller's frames are never damaged by the noise itself: one ordinary byte goes in front
// of a frame when the noise ended inside a DLE escape. So every failure is the program's own: a
// key left unread or a poll not sent for longer than the bound, a typed line never sent, the link
// given up, or a program that stopped altogether.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "config/settings.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "terminal/screen.h"
#include "tests/fuzz/line_noise.h"
#include "tests/support/frame_reader.h"
#include "tests/support/program_state.h"

constexpr uint32_t ScreenNoiseStartMs = 500;
constexpr uint32_t ScreenNoiseMaxMs = 1200;
constexpr uint32_t KeyGapMs = 100;
// Longest time a key may wait beyond its gap.
constexpr uint32_t ScreenKeyBoundMs = 1500;
// Longest time between two polls. The screen polls once its interval and its settling have passed
// (300 + 150 ms); a line typed just before settles the link first (up to 150 ms) and goes out in a
// data exchange, which polls only when no frame is waiting: after the line it pauses 100 ms, and a
// refusal ("XX" and a status) sends the line again after another 100 ms, ten times at most. A
// controller with host polling on sends nothing unasked, so only noise keeps frames waiting and
// forges the refusals; the noise here may (seeds/screen/forged_refusals goes 1516 ms without a
// poll).
constexpr uint32_t ScreenPollBoundMs = 300 + 150 + 150 + 100 + 10 * 100 + 50;
static const char ScreenLine[] = "abcdefg\r";

struct ScreenRun {
  bool ended = true;         // the screen returned (no link abort, no stuck program)
  uint32_t key_wait_ms = 0;  // longest wait of a key beyond its gap
  uint32_t poll_gap_ms = 0;  // longest time without a poll
  int lines_typed = 0;
  int lines_sent = 0;
  bool other_data = false;  // a data frame that is not the typed line

  bool Clean() const {
    return ended && key_wait_ms <= ScreenKeyBoundMs && poll_gap_ms <= ScreenPollBoundMs &&
           lines_sent >= lines_typed && !other_data;
  }
};

// The controller's side of the line.
struct ScreenController {
  FrameReader reader;
  LineFraming line;
  std::deque<std::string> for_polls;  // frames waiting for a poll, as data after the control byte
  std::vector<uint32_t> poll_ms;
  std::vector<std::string> data;

  void Send(uint8_t control, const std::string& body) {
    std::string wire = line.Guard();
    wire += static_cast<char>(SOH);
    wire += static_cast<char>(control);
    for (char c : body) {
      if (c == static_cast<char>(SOH) || c == static_cast<char>(DLE) ||
          c == static_cast<char>(ETB)) {
        wire += static_cast<char>(DLE);
      }
      wire += c;
    }
    wire += static_cast<char>(ETB);
    for (char c : wire) line.Feed(static_cast<uint8_t>(c));
    HeadlessPeerSend(wire);
  }

  void Answer(uint8_t control, const std::string& body) {
    if (control >= 0x20 && control <= 0x29) {
      data.push_back(body);
      for_polls.push_back(
          std::string("\x5F"
                      "XX\0",
                      4));
      return;
    }
    if (control < 0x40 || control > 0x4F) return;
    if (body == "GG") {
      poll_ms.push_back(PcMillis());
      if (for_polls.empty()) {
        Send(0x4F, std::string("GG\0", 3));
      } else {
        std::string next = for_polls.front();
        for_polls.pop_front();
        Send(static_cast<uint8_t>(next[0]), next.substr(1));
      }
      return;
    }
    std::string mnemonic = body.substr(0, 2);
    std::string reply = std::string(1, '\0');
    if (mnemonic == "CO") reply = "\x30\x31\x30\x30\x30";
    if (mnemonic == "OP") reply = "PA";
    Send(control, mnemonic + reply);
  }
};

inline ScreenRun RunScreenUnderNoise(const uint8_t* input, size_t size) {
  ResetProgramState(20000);
  QuietErrors = true;  // a refusal box would take the operator's keys
  SendPacketChar = '\r';
  IncomingFrameHandler = HandleIncomingFrame;

  ScreenController controller;
  NoiseSource noise = NoiseFromInput(input, size);
  noise.line = &controller.line;
  noise.next_ms = ScreenNoiseStartMs;
  const size_t burst_limit = (ScreenNoiseMaxMs / noise.gap_ms) * noise.burst;
  if (noise.total > burst_limit) noise.total = burst_limit;

  HeadlessPeer peer;
  peer.on_bytes = [&controller](const uint8_t* bytes, size_t count) {
    controller.reader.Feed(bytes, count, [&controller](uint8_t control, const std::string& body) {
      controller.Answer(control, body);
    });
  };
  peer.on_tick = [&noise](uint32_t now_ms) { noise.Tick(now_ms); };
  HeadlessSetPeer(peer);
  OpenTestPort();

  ScreenRun run;
  const uint32_t typing_ms = ScreenNoiseStartMs + noise.DurationMs() + 1000;
  const int keys = static_cast<int>(typing_ms / KeyGapMs);
  std::vector<uint32_t> key_ms;
  for (int i = 0; i < keys; ++i) {
    const char key = ScreenLine[i % (sizeof ScreenLine - 1)];
    HeadlessPushDelay(KeyGapMs);
    HeadlessPushKeys(std::string(1, key));
    HeadlessPushAction([&key_ms] { key_ms.push_back(PcMillis()); });
    if (key == '\r') ++run.lines_typed;
  }
  HeadlessPushKey(KeyEvent{27, 0x01});

  CurrentMode = ModePacket;
  try {
    TerminalScreen();
  } catch (const HeadlessExit&) {
    run.ended = false;
  } catch (const HeadlessStuck&) {
    run.ended = false;
  }
  HeadlessSetPeer(HeadlessPeer{});
  WinCloseAll();
  PortClose();

  if (key_ms.size() != static_cast<size_t>(keys)) run.ended = false;
  for (size_t i = 1; i < key_ms.size(); ++i) {
    const uint32_t waited = key_ms[i] - key_ms[i - 1] - KeyGapMs;
    if (waited > run.key_wait_ms) run.key_wait_ms = waited;
  }
  const uint32_t end_ms = key_ms.empty() ? 0 : key_ms.back();
  uint32_t last_poll = controller.poll_ms.empty() ? 0 : controller.poll_ms.front();
  for (uint32_t at : controller.poll_ms) {
    if (at > end_ms) break;
    if (at - last_poll > run.poll_gap_ms) run.poll_gap_ms = at - last_poll;
    last_poll = at;
  }
  if (end_ms > last_poll && end_ms - last_poll > run.poll_gap_ms) {
    run.poll_gap_ms = end_ms - last_poll;
  }
  for (const std::string& body : controller.data) {
    if (body == ScreenLine) {
      ++run.lines_sent;
    } else {
      run.other_data = true;
    }
  }
  return run;
}
