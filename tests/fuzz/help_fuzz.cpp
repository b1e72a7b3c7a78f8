// libFuzzer target: the help index reader, on the input as HELP.FIL and as PKHELP.1.

#include <cstdlib>

#include "tests/fuzz/help_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!HelpInputSound(data, size)) std::abort();
  return 0;
}
