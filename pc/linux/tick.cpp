// The tick on Linux: a thread that counts ticks at the PC timer's rate and wakes the program's
// waits, which run the handler on the program's own thread.

#include "pc/tick.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pc/clock.h"
#include "pc/linux/tick.h"

static void (*Handler)() = nullptr;
static std::atomic<int> PendingTicks{0};
static std::thread Ticker;
static std::mutex TickerMutex;
static std::condition_variable TickerStop;
static bool Stopping = false;

static void RunTicker() {
  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / PcTickHz));
  auto next = Clock::now() + period;
  std::unique_lock<std::mutex> lock(TickerMutex);
  while (!TickerStop.wait_until(lock, next, [] { return Stopping; })) {
    next += period;
    PendingTicks.fetch_add(1);
    PcWake();
  }
}

void PcTickInstall(void (*handler)()) {
  PcTickRemove();
  Handler = handler;
  PendingTicks = 0;
  Stopping = false;
  Ticker = std::thread(RunTicker);
}

void PcTickRemove() {
  if (Ticker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(TickerMutex);
      Stopping = true;
    }
    TickerStop.notify_all();
    Ticker.join();
  }
  Handler = nullptr;
  PendingTicks = 0;
}

void TickDispatch() {
  while (Handler != nullptr && PendingTicks.load() > 0) {
    PendingTicks.fetch_sub(1);
    Handler();
  }
}
