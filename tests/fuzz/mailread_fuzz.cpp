// libFuzzer target: the input read as the controller's listing and as its reading of a message.

#include <cstdlib>

#include "tests/fuzz/mail_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!MailReadInputSound(data, size)) std::abort();
  return 0;
}
