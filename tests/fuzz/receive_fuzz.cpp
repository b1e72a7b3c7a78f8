// libFuzzer target: line noise through the receive ring and the frame receiver; fails when the
// receiver leaves its buffer, waits for a frame already counted, or loses the link.

#include <cstdlib>

#include "tests/fuzz/receive_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReceiveRun run = ReceiveFramesFromBytes(data, size);
  if (!run.sound || !run.prompt || !run.recovered) std::abort();
  return 0;
}
