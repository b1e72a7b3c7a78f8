// libFuzzer target: the input read as the QSO log, the last records kept; each written out again
// and read back.

#include <cstdlib>

#include "tests/fuzz/adif_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) size = 65536;
  if (!AdifInputSound(data, size)) std::abort();
  return 0;
}
