// libFuzzer target: the file viewer's line splitting, at once and in pieces.

#include <cstdlib>

#include "tests/fuzz/lines_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!LinesInputSound(data, size)) std::abort();
  return 0;
}
