#pragma once
// The incoming-frame handler's fuzz entry, shared by the libFuzzer target and the replay test of
// the normal build: the input goes through the driver's store rule as if received on the line, in
// pieces of a few kilobytes with the program taking every counted frame in between (so an input
// longer than the receive ring goes through whole, as on a line that keeps sending), and
// HandleIncomingFrame takes each frame into an open receive window, in PACKET mode for an even
// first byte and AMTOR for an odd one, as the terminal screen does. Frames of every kind, damaged
// and overlong ones included, must leave the page, the window and RxFrame sound, and a counted
// frame must be taken without a wait.

#include <cstddef>
#include <cstdint>

#include "config/colours.h"
#include "config/settings.h"
#include "device/incoming.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "ui/window.h"

struct IncomingRun {
  int frames = 0;
  bool sound = true;
};

// Bytes stored between two turns of the program.
constexpr size_t IncomingPieceBytes = 4096;

inline IncomingRun HandleFramesFromBytes(const uint8_t* data, size_t size) {
  HeadlessReset();
  while (RxGetByte() != -1) {
  }
  PortConfigure(0);  // framing state and frame count afresh
  HeldFrames = HeldFrameStore{};
  LastShownChannel = NoChannel;
  CurrentMode = size > 0 && (data[0] & 1) != 0 ? ModeAmtor : ModePacket;
  ColourSchemeSelect(false);
  ScreenInit(0x07, false);
  TextWindow* rx = WinOpen(0, 0, 15, 80, 0, Colour(SlotRxText), Colour(SlotRxText));
  ReceiveWindow = rx;

  IncomingRun run;
  for (size_t at = 0; at < size && run.sound;) {
    const size_t piece = size - at < IncomingPieceBytes ? size - at : IncomingPieceBytes;
    for (size_t i = 0; i < piece; ++i) RxStoreByte(data[at + i], false);
    at += piece;
    RxClearJam();
    while (FrameCount.load() != 0 && run.sound) {
      const int16_t before = FrameCount.load();
      const uint32_t start = PcMillis();
      HandleNextFrame();
      ++run.frames;
      if (PcMillis() != start || FrameCount.load() >= before) run.sound = false;
      if (RxFrame.length < 0 || RxFrame.length >= FrameDataSize) run.sound = false;
      if (rx->cur_row < 0 || rx->cur_row >= rx->height || rx->cur_col < 0 ||
          rx->cur_col >= rx->width) {
        run.sound = false;
      }
      if (SavedCursorRow < 0 || SavedCursorRow >= VideoPage().rows) run.sound = false;
    }
  }
  ReceiveWindow = nullptr;
  WinCloseAll();
  while (RxGetByte() != -1) {
  }
  if (FrameCount.load() != 0) run.sound = false;
  return run;
}
