// The headless clock: simulated milliseconds that advance only when the program waits (PcIdle) or
// a test moves them, one millisecond at a time so that the peer on the serial line and the script
// see every step.

#include "pc/clock.h"

#include <cstdio>
#include <string>

#include "pc/headless/child.h"
#include "pc/headless/headless.h"
#include "pc/headless/internal.h"
#include "pc/headless/script.h"

static constexpr uint32_t DefaultIdleLimitMs = 10 * 60 * 1000;
static constexpr std::time_t DefaultCalendar = 1704067200;  // 2024-01-01 00:00:00 UTC
// Polls in a row without a wait, a clock step or anything taken from the script: far more than
// any pass of a real loop makes, so only a loop that never waits gets there.
static constexpr uint64_t SpinLimitPolls = 5000000;

static uint64_t NowMs = 0;
static bool Woken = false;
static uint32_t IdleLimitMs = DefaultIdleLimitMs;
static uint64_t StuckMs = 0;
static uint64_t PollsWithoutWait = 0;
static std::time_t CalendarBase = DefaultCalendar;
static uint64_t CalendarBaseMs = 0;

uint64_t ScriptNow() {
  return NowMs;
}

void ScriptNoteProgress() {
  StuckMs = 0;
  PollsWithoutWait = 0;
}

void ScriptNotePoll() {
  if (++PollsWithoutWait < SpinLimitPolls) return;
  PollsWithoutWait = 0;
  std::string message = "headless: the program polled the keyboard or mouse " +
                        std::to_string(SpinLimitPolls) +
                        " times without waiting and without taking anything: a loop spins"
                        " instead of calling PcIdle";
  std::fprintf(stderr, "%s\n", message.c_str());
  throw HeadlessStuck(message);
}

static int WakeCount = 0;  // PcWake calls since the reset

void ClockReset() {
  WakeCount = 0;
  NowMs = 0;
  Woken = false;
  IdleLimitMs = DefaultIdleLimitMs;
  StuckMs = 0;
  PollsWithoutWait = 0;
  CalendarBase = DefaultCalendar;
  CalendarBaseMs = 0;
}

// One millisecond passes: the peer gets its tick and delays that are up end. Returns true when
// something arrived for the program (the script moved on).
static bool Step() {
  NowMs++;
  PollsWithoutWait = 0;
  HeadlessSerialTick(static_cast<uint32_t>(NowMs));
  TickStep(NowMs);
  return ScriptSettle(false);
}

uint32_t PcMillis() {
  return static_cast<uint32_t>(NowMs);
}

void PcIdle(uint32_t max_ms) {
  SystemDeliverSignal();
  // An action ran, or a key or click is there that the program has not been woken for yet: no
  // need to wait.
  if (ScriptSettle() || ScriptInputArrived()) return;
  if (max_ms == 0) max_ms = 1;
  for (uint32_t waited = 0; waited < max_ms; waited++) {
    bool idle = ScriptWaitsForProgram();
    bool arrived = Step();
    if (idle && !arrived) {
      StuckMs++;
      if (StuckMs >= IdleLimitMs) {
        StuckMs = 0;
        std::string message = "headless: the program idled " + std::to_string(IdleLimitMs) +
                              " ms of simulated time with " + std::to_string(HeadlessPending()) +
                              " script entries left and none taken; is it waiting for a key the"
                              " test never sends?";
        std::fprintf(stderr, "%s\n", message.c_str());
        throw HeadlessStuck(message);
      }
    }
    if (arrived || Woken) break;
  }
  Woken = false;
}

void PcWake() {
  Woken = true;
  ++WakeCount;
}

int HeadlessWakeCount() {
  return WakeCount;
}

std::time_t PcTimeNow() {
  return CalendarBase + static_cast<std::time_t>((NowMs - CalendarBaseMs) / 1000);
}

void HeadlessAdvance(uint32_t ms) {
  for (uint32_t i = 0; i < ms; i++) Step();
}

void HeadlessSetMillis(uint32_t ms) {
  std::time_t calendar = PcTimeNow();
  NowMs = ms;
  CalendarBase = calendar;
  CalendarBaseMs = NowMs;
  ScriptClockJumped();
}

void HeadlessSetTime(std::time_t now) {
  CalendarBase = now;
  CalendarBaseMs = NowMs;
}

void HeadlessSetIdleLimit(uint32_t ms) {
  IdleLimitMs = ms == 0 ? 1 : ms;
  StuckMs = 0;
}
