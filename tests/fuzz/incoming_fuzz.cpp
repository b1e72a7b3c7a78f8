// libFuzzer target: bytes off the line through the receive ring into the incoming-frame handler
// and the receive window.

#include <cstdlib>

#include "tests/fuzz/incoming_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IncomingRun run = HandleFramesFromBytes(data, size);
  if (!run.sound) std::abort();
  return 0;
}
