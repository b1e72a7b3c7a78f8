// libFuzzer target: the input read as the station's device file PKDEVICE.CFG, written out again
// and read back.

#include <cstdlib>

#include "tests/fuzz/device_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) size = 2048;
  if (!DeviceInputSound(data, size)) std::abort();
  return 0;
}
