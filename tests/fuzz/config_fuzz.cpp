// libFuzzer target: the input read as the settings file PKDEF_.CFG, written out again and read
// back.

#include <cstdlib>

#include "tests/fuzz/files_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) size = 8192;
  if (!ConfigInputSound(data, size)) std::abort();
  return 0;
}
