// libFuzzer target: what a network serial server sends to the program's link.

#include <cstdlib>

#include "tests/fuzz/comlink_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) size = 1 << 16;
  ComLinkRun run = ComLinkFromBytes(data, size);
  if (!run.intact) std::abort();
  return 0;
}
