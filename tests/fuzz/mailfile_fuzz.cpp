// libFuzzer target: the input read as PKMAIL.SAV, written out again and read back; and messages
// made of the input written and read back.

#include <cstdlib>

#include "tests/fuzz/mail_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!MailFileInputSound(data, size)) std::abort();
  return 0;
}
