// The headless tick: due whenever the simulated clock passes a multiple of the tick's period, and
// handed to the handler right there, in the program's flow.

#include "pc/tick.h"

#include <cstdint>

#include "pc/clock.h"
#include "pc/headless/child.h"

static void (*Handler)() = nullptr;
static uint64_t TicksSeen = 0;
static bool Dispatching = false;

static uint64_t TicksAt(uint64_t now_ms) {
  return static_cast<uint64_t>(static_cast<double>(now_ms) * PcTickHz / 1000.0);
}

void TickStep(uint64_t now_ms) {
  if (Handler == nullptr || Dispatching) return;
  uint64_t due = TicksAt(now_ms);
  Dispatching = true;  // a handler that waits moves the clock; its ticks are counted, not nested
  while (TicksSeen < due && Handler != nullptr) {
    ++TicksSeen;
    Handler();
  }
  Dispatching = false;
}

void PcTickInstall(void (*handler)()) {
  Handler = handler;
  Dispatching = false;
  TicksSeen = TicksAt(PcMillis());  // only the ticks from now on
}

void PcTickRemove() {
  Handler = nullptr;
}

bool HeadlessTickInstalled() {
  return Handler != nullptr;
}

void TickReset() {
  Handler = nullptr;
  Dispatching = false;
  TicksSeen = 0;
}
