#pragma once
// The frame receiver's fuzz entry, shared by the libFuzzer target and the replay test of the
// normal build. The input is line noise (tests/fuzz/line_noise.h says how its first two bytes
// shape it), up to three rings' worth, stored burst by burst as the platform's reader stores it;
// after each burst the program's side does what the terminal's loop does: clears a jammed ring
// and takes every counted frame with ReceiveHostFrame. Then the controller sends one known frame,
// and once more if the noise cost the first.
//
// A run fails when RxFrame leaves its buffer, when a call made for a counted frame waits or takes
// no frame out of the count, when frames stay counted with nothing left to read, or when the
// known frame does not come through: the faults that freeze or kill the link under noise.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "tests/fuzz/line_noise.h"

struct ReceiveRun {
  int frames = 0;          // frames taken while the noise came
  bool sound = true;       // RxFrame stayed within its buffer
  bool prompt = true;      // every counted frame was taken at once and the count went down
  bool recovered = false;  // the known frame came through after the noise
};

// Takes every counted frame as the terminal's loop does. Returns the frames taken.
inline int ReceiveCountedFrames(ReceiveRun& run) {
  int taken = 0;
  RxClearJam();
  while (FrameCount.load() != 0) {
    const int16_t before = FrameCount.load();
    const uint32_t start = PcMillis();
    ReceiveHostFrame();
    ++taken;
    if (RxFrame.length < 0 || RxFrame.length >= FrameDataSize ||
        RxFrame.data[RxFrame.length] != 0) {
      run.sound = false;
    }
    if (PcMillis() != start || FrameCount.load() >= before) {
      run.prompt = false;
      break;
    }
  }
  return taken;
}

inline ReceiveRun ReceiveFramesFromBytes(const uint8_t* data, size_t size) {
  HeadlessReset();
  PortOpen(0x3F8);  // the headless line, whose reader stores what the noise sends
  while (RxGetByte() != -1) {
  }
  PortConfigure(0);  // framing state and frame count afresh; no rate from divisor 0
  ReceiveRun run;
  LineFraming line;
  NoiseSource noise = NoiseFromInput(data, size);
  noise.line = &line;
  while (!noise.Done() && run.prompt) {
    noise.Burst();
    run.frames += ReceiveCountedFrames(run);
  }

  const uint8_t known[] = {SOH, 0x4F, 'G', 'G', 0, ETB};
  for (int attempt = 0; attempt < 2 && run.prompt && !run.recovered; ++attempt) {
    std::string wire = line.Guard();
    wire.append(reinterpret_cast<const char*>(known), sizeof known);
    HeadlessPeerSend(wire);
    for (char c : wire) line.Feed(static_cast<uint8_t>(c));
    while (FrameCount.load() != 0 && run.prompt) {
      ReceiveCountedFrames(run);
      if (RxFrame.control == 0x4F && RxFrame.length == 3 &&
          std::memcmp(RxFrame.data, "GG", 3) == 0) {
        run.recovered = true;
      }
    }
    RxClearJam();
  }
  if (FrameCount.load() != 0) run.prompt = false;
  while (RxGetByte() != -1) {
  }
  if (FrameCount.load() != 0) run.prompt = false;  // counted frames with nothing left to read
  PortClose();
  return run;
}
