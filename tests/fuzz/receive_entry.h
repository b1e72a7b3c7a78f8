#pragma once
// The frame receiver's fuzz entry, shared by the libFuzzer target and the replay test of the
// normal build: the input goes through the driver's store rule as if received on the line, then
// frames are taken with ReceiveHostFrame until FrameCount is 0. With an odd first byte, a 0xFF in
// the input marks the byte after it as damaged on the line.

#include <cstddef>
#include <cstdint>

#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"

// What a run found: frames taken, and whether RxFrame always stayed within its buffer.
struct ReceiveRun {
  int frames = 0;
  bool sound = true;
};

inline ReceiveRun ReceiveFramesFromBytes(const uint8_t* data, size_t size) {
  HeadlessReset();
  while (RxGetByte() != -1) {
  }
  PortConfigure(0, 0, 8, 1);  // escape flag and frame count to 0; no rate from divisor 0
  bool marks = size > 0 && (data[0] & 1) != 0;
  for (size_t i = 0; i < size; ++i) {
    if (marks && data[i] == 0xFF && i + 1 < size) {
      RxStoreByte(data[++i], true);
    } else {
      RxStoreByte(data[i], false);
    }
  }
  ReceiveRun run;
  while (FrameCount.load() != 0) {
    ReceiveHostFrame();
    ++run.frames;
    if (RxFrame.length < 0 || RxFrame.length >= FrameDataSize ||
        RxFrame.data[RxFrame.length] != 0) {
      run.sound = false;
    }
  }
  while (RxGetByte() != -1) {
  }
  return run;
}
