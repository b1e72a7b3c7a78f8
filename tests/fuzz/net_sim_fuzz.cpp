// libFuzzer target: what a TCP client sends through the port layer into the simulated controller.

#include <cstdlib>

#include "tests/fuzz/net_sim_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) size = 1 << 16;
  NetSimRun run = NetSimFromBytes(data, size);
  if (!run.answers) std::abort();
  return 0;
}
