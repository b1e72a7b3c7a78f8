// The end of the program when the link is given up.
#include "link/frames.h"

#include <cstdio>

#include "config/settings.h"
#include "link/serial.h"
#include "pc/system.h"
#include "pc/video.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

constexpr uint16_t AbortCursor = 0x0607;

void LinkAbort(LinkFault fault) {
  ScrollBackRelease();
  PortClose();
  WinCloseAll();
  uint16_t bx = 0, cx = 0, dx = 0;
  MouseCall(MouseReset, &bx, &cx, &dx);
  VidSetCursorShape(AbortCursor);
  // Windows, mouse and cursor are dealt with while the screen still runs; the messages below are
  // plain stdio and wait until it has stopped.
  PcScreenStop();
  std::fputs("LINK ERROR...Program Abort", stdout);
  // stdout may be buffered while stderr is not, so without this flush the explanation could appear
  // before the abort line.
  std::fflush(stdout);
  // Settle passes LinkNeverQuiet when bytes still arrive after five seconds.
  if (fault == LinkNeverQuiet) {
    std::fprintf(stderr,
                 "\nvorlane: the line from %s at %d baud never went quiet. Does it carry noise, "
                 "or is what is there not a PK-232 (another device, another port of a server)?\n",
                 PortDevice(), PortBaud());
  } else {
    std::fprintf(stderr,
                 "\nvorlane: no answer from the PK-232 on %s at %d baud. Is it switched on and "
                 "connected, set to another baud rate, or is another program using the port?\n",
                 PortDevice(), PortBaud());
  }
  std::fflush(stderr);
  PcExit(3);
}
