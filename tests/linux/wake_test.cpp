// Waking the program's wait from another thread: however many wakes come in while it is busy,
// each wait after them ends, and a wake is never lost between two waits.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "pc/clock.h"

namespace {

// Milliseconds PcIdle(limit) took.
uint32_t IdleTook(uint32_t limit) {
  uint32_t start = PcMillis();
  PcIdle(limit);
  return PcMillis() - start;
}

TEST(Wake, WakesWhileBusyEndTheNextWaitOnceAndLaterWakesAgain) {
  PcIdle(1);  // a wake left over from elsewhere is used up
  for (int i = 0; i < 5; ++i) PcWake();
  EXPECT_LT(IdleTook(5000), 1000u) << "woken while busy: the wait ends at once";
  EXPECT_GE(IdleTook(50), 40u) << "the five wakes ended one wait, not five";
  for (int round = 0; round < 20; ++round) {
    std::thread waker([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      PcWake();
      PcWake();
    });
    EXPECT_LT(IdleTook(5000), 1000u) << "round " << round;
    waker.join();
    PcIdle(1);  // the second wake may have come after the first ended the wait
  }
}

}  // namespace
