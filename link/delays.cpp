// Waits on the program clock and on the line: delays, the wait for a frame, the settling of the
// controller's command-mode output, and BREAK.
#include "link/frames.h"

#include "link/serial.h"
#include "pc/clock.h"
#include "pc/system.h"

constexpr uint32_t SettleQuietMs = 100;
// A line that has not gone quiet by then never will: noise, or something that is no controller.
constexpr uint32_t SettleLimitMs = 5000;
// While bytes keep coming, the waits that read them still give the platform an idle step this
// often, for the signals and the screen.
constexpr uint32_t BusyIdleMs = 10;
constexpr uint32_t BreakMs = 200;

void DelayMs(uint32_t ms) {
  if (ms > 0xFFFF) {
    // Beyond the reach of the 16-bit comparison, which could never see that much time pass.
    uint32_t start = PcMillis();
    for (uint32_t passed; (passed = PcMillis() - start) < ms;) PcIdle(ms - passed);
    return;
  }
  uint16_t start = static_cast<uint16_t>(PcMillis());
  for (;;) {
    uint16_t passed = static_cast<uint16_t>(static_cast<uint16_t>(PcMillis()) - start);
    if (passed >= ms) return;
    PcIdle(ms - passed);
  }
}

void WaitForFrame(uint32_t ms) {
  uint32_t start = PcMillis();
  for (;;) {
    RxClearJam();
    if (FrameCount.load() != 0) return;
    uint32_t passed = PcMillis() - start;
    if (passed >= ms) return;
    PcIdle(ms - passed);
  }
}

void IdleIfBusy(uint32_t* idled_ms) {
  if (PcMillis() - *idled_ms < BusyIdleMs) return;
  PcIdle(1);
  *idled_ms = PcMillis();
}

void Settle() {
  const uint32_t began = PcMillis();
  uint32_t idled = began;
  for (;;) {
    uint32_t start = PcMillis();
    for (;;) {
      int byte = RxGetByte();
      if (byte == ':') break;
      uint32_t now = PcMillis();
      uint32_t passed = now - start;
      if (passed > SettleQuietMs) break;
      if (byte == -1) {
        PcIdle(SettleQuietMs + 1 - passed);
        idled = PcMillis();
      } else {
        IdleIfBusy(&idled);
      }
    }
    if (RxGetByte() == -1) return;
    if (PcMillis() - began >= SettleLimitMs) LinkAbort(LinkNeverQuiet);
  }
}

void SendBreak() {
  PortBreak(true);
  DelayMs(BreakMs);
  PortBreak(false);
}
