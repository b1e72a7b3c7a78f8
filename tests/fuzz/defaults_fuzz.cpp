// libFuzzer target: the input read as the parameter defaults file, written out again and read back.

#include <cstdlib>

#include "tests/fuzz/files_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) size = 4096;
  if (!DefaultsInputSound(data, size)) std::abort();
  return 0;
}
