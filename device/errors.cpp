// The controller's error texts, indexed by the error code of its reply.
#include <iterator>

#include "device/incoming.h"

namespace {

constexpr int ErrorCodeCount = 21;

// Code 0 is success and has no text.
const char* const ErrorTexts[] = {
    nullptr,
    "Bad",
    "Too Many",
    "Not Enough",
    "Too Long",
    "Range",
    "Call Sign",
    "Unknown Command",
    "Need VIA",
    "Not While Connected",
    "Need MYCALL",
    "Need MYSELCAL",
    "Already Connected",
    "Not While Disconnected",
    "Different Connectees",
    "Too Many Outstanding Packets",
    "Clock Not Set",
    "Need ALL/NONE/YES/NO",
    "Not in this Mode",
    "Message Not Found",
    "No Free Memory",
    "Not Your Message",
};
static_assert(std::size(ErrorTexts) == ErrorCodeCount + 1);

}  // namespace

const char* ErrorText(int code) {
  if (code < 1 || code > ErrorCodeCount) return nullptr;
  return ErrorTexts[code];
}
