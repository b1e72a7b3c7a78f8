#pragma once
// Test support: puts the program's shared state (settings, screen geometry, mode and channels,
// the parameter table, the received and held frames, the toolkit's switches) back to how the
// program starts, on a fresh headless platform with the base window open.

#include <cstdint>

#include "app/settings.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/window.h"

inline void ResetProgramState(uint32_t idle_limit_ms = 60000) {
  HeadlessReset();
  HeadlessSetIdleLimit(idle_limit_ms);
  ParamsReset();
  ProgramConfig = ProgramSettings{};
  ScreenRows = 25;
  SetScreenGeometry();
  CurrentMode = ModePacket;
  CurrentChannel = 0;
  LastShownChannel = NoChannel;
  for (ChannelInfo& c : ChannelState) c = ChannelInfo{};
  MailboxOpen = false;
  QuietErrors = false;
  HeldFrame = SavedFrame{};
  RxFrame = ReceivedFrame{};
  ColourSchemeSelect(false);
  ScreenInit(0x07, false);
}

// Opens COM1 at 9600 baud on the headless line (its peer set by the caller) and forgets what was
// sent so far, for tests of what comes after the link is up.
inline void OpenTestPort() {
  PortOpen(0x3F8, 4);
  PortConfigure(115200 / 9600, 0, 8, 1);
  HeadlessTakeSent();
}
