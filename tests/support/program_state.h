#pragma once
// Test support: puts the program's shared state back to how the program starts, through each
// module's own reset, on a fresh headless platform with the base window open.

#include <cstdint>

#include "config/colours.h"
#include "config/macros.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/headless/headless.h"
#include "setup/macrofile.h"
#include "terminal/commands.h"
#include "terminal/screen.h"
#include "terminal/status.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/window.h"

inline void ResetProgramState(uint32_t idle_limit_ms = 60000) {
  HeadlessReset();
  HeadlessSetIdleLimit(idle_limit_ms);
  SettingsReset();
  MacrosReset();
  MacroFileReset();
  ParamsReset();
  IncomingReset();
  CaptureReset();
  ErrorsReset();
  FramesReset();
  StartReset();
  MouseStateReset();
  StatusReset();
  CommandsReset();
  ScreenStateReset();
  ColourSchemeSelect(false);
  ScreenInit(0x07, false);
}

// Opens COM1 at 9600 baud on the headless line (its peer set by the caller) and forgets what was
// sent so far, for tests of what comes after the link is up.
inline void OpenTestPort() {
  PortOpen(0x3F8);
  PortConfigure(UartClock / 9600);
  HeadlessTakeSent();
}
