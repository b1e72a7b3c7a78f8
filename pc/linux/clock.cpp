// The clocks on the real system: a steady millisecond clock from program start, and the calendar
// time of the C library.

#include "pc/clock.h"

#include <chrono>

static const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

uint32_t PcMillis() {
  auto passed = std::chrono::steady_clock::now() - Start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(passed).count());
}

std::time_t PcTimeNow() {
  return std::time(nullptr);
}
