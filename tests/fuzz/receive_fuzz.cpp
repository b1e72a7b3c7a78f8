// libFuzzer target: bytes off the line through the receive ring and the frame receiver.

#include <cstdlib>

#include "tests/fuzz/receive_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > RxRingSize) size = RxRingSize;
  ReceiveRun run = ReceiveFramesFromBytes(data, size);
  if (!run.sound) std::abort();
  return 0;
}
