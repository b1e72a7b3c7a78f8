#pragma once
// A noisy serial line for the fuzz entries. The input's first two bytes say how the noise arrives,
// the rest is the noise:
//   byte 0: bit 0 set: a 0xFF in the noise marks the byte after it as damaged on the line;
//           bits 1-6: burst size, 1 + 16 * n bytes (1 to 1009);
//           bit 7: a burst every 20 ms (as a USB adapter's latency timer delivers them), else 1 ms
//   byte 1: bits 0-5: the noise is sent 1 + n times over, so that a short input can fill the
//           receive ring more than once
// LineFraming follows what has been put on the line the way a receiver frames it, so that a
// scripted controller can make sure its own frame is read as one after noise that ended inside a
// DLE escape (one ordinary byte in front of its SOH does it).

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/serial.h"
#include "pc/ascii.h"
#include "pc/headless/headless.h"

// The most noise one input sends: three rings' worth.
constexpr size_t NoiseMaxBytes = 3 * RxRingSize;

struct LineFraming {
  enum { Between, Control, Data, Escaped } state = Between;

  void Feed(uint8_t byte) {
    switch (state) {
      case Between:
        if (byte == SOH) state = Control;
        break;
      case Control:
        if (byte != SOH) state = Data;
        break;
      case Data:
        if (byte == SOH) state = Control;
        if (byte == DLE) state = Escaped;
        if (byte == ETB) state = Between;
        break;
      case Escaped:
        state = Data;
        break;
    }
  }
  // What to send in front of a frame so that its SOH starts it.
  std::string Guard() const { return state == Escaped ? "x" : ""; }
};

struct NoiseSource {
  const uint8_t* body = nullptr;
  size_t body_size = 0;
  size_t total = 0;  // bytes of noise to send, repeats included
  size_t sent = 0;
  size_t burst = 1;
  uint32_t gap_ms = 1;
  bool marks = false;
  uint32_t next_ms = 0;
  LineFraming* line = nullptr;  // follows the noise, when set

  bool Done() const { return sent >= total; }
  // Milliseconds the noise lasts from its first burst.
  uint32_t DurationMs() const {
    return static_cast<uint32_t>((total + burst - 1) / burst) * gap_ms;
  }

  // Sends one burst now (through the headless line, which stores it as the platform's reader
  // does): bytes, and a 0xFF that marks the next one as damaged when marks are on.
  void Burst() {
    uint8_t run[1024];
    size_t count = 0;
    for (size_t n = 0; n < burst && !Done(); ++n) {
      uint8_t byte = body[sent % body_size];
      ++sent;
      if (marks && byte == 0xFF && !Done()) {
        HeadlessPeerSend(run, count, false);
        count = 0;
        byte = body[sent % body_size];
        ++sent;
        HeadlessPeerSend(&byte, 1, true);
        if (line != nullptr) line->Feed('!');
        continue;
      }
      run[count++] = byte;
      if (line != nullptr) line->Feed(byte);
      if (count == sizeof run) {
        HeadlessPeerSend(run, count, false);
        count = 0;
      }
    }
    HeadlessPeerSend(run, count, false);
  }
  // A burst when one is due at now_ms.
  void Tick(uint32_t now_ms) {
    if (Done() || static_cast<int32_t>(now_ms - next_ms) < 0) return;
    Burst();
    next_ms = now_ms + gap_ms;
  }
};

inline NoiseSource NoiseFromInput(const uint8_t* data, size_t size) {
  NoiseSource noise;
  if (size < 3) return noise;
  noise.marks = (data[0] & 1) != 0;
  noise.burst = 1 + 16 * static_cast<size_t>((data[0] >> 1) & 0x3F);
  noise.gap_ms = (data[0] & 0x80) != 0 ? 20 : 1;
  const size_t repeats = 1 + (data[1] & 0x3F);
  noise.body = data + 2;
  noise.body_size = size - 2;
  noise.total = noise.body_size * repeats;
  if (noise.total > NoiseMaxBytes) noise.total = NoiseMaxBytes;
  return noise;
}
