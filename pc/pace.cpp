/*
 * Keeps a fractional byte budget: asking refills it by the time elapsed, reporting a write draws
 * it down.
 */
#include "pc/pace.h"

#include <algorithm>

size_t BytePaceAllowed(BytePace* pace, int bytes_per_s, uint32_t now_ms, size_t queued) {
  if (bytes_per_s > 0) {
    // The unsigned subtraction stays right when the millisecond clock wraps.
    pace->allowance += static_cast<double>(now_ms - pace->from_ms) * bytes_per_s / 1000.0;
    pace->allowance = std::min(pace->allowance, std::max(1.0, bytes_per_s / 100.0));
  } else {
    pace->allowance = static_cast<double>(queued);
  }
  pace->from_ms = now_ms;
  return std::min(queued, static_cast<size_t>(pace->allowance));
}

void BytePaceSpent(BytePace* pace, size_t written) {
  pace->allowance -= static_cast<double>(written);
}

int BytePaceWaitMs(int bytes_per_s) {
  // Above 1000 bytes/s the division gives 0, raised here to 1.
  return std::max(1, 1000 / bytes_per_s);
}
