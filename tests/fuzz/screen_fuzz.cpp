// libFuzzer target: the PACKET screen's loop on a noisy line, with a controller that answers and
// an operator who types; fails when keys go unread or polling stops for longer than a bound, when
// a typed line is not sent, or when the link is lost.

#include <cstdlib>

#include "tests/fuzz/screen_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScreenRun run = RunScreenUnderNoise(data, size);
  if (!run.Clean()) std::abort();
  return 0;
}
