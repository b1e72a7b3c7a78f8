/*
 * Shows the error code of the last reply as text in a box. ErrorBox gives up early when the
 * settings or QuietErrors silence it; otherwise MailboxCode renumbers the code according to
 * MailboxOpen and ErrorText looks it up. A code without a text is shown by its number.
 */
#include "link/errors.h"

#include <cstdio>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "link/frames.h"
#include "pc/controller_errors.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/video.h"

bool MailboxOpen = false;
bool QuietErrors = false;

namespace {

// By error code; code 0 (ErrorNone) is success and has no text.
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
// ErrorText indexes the table by the code itself, so a text added or dropped without changing the
// count stops the build.
static_assert(std::size(ErrorTexts) == ErrorCodeCount + 1);

}  // namespace

const char* ErrorText(int code) {
  if (code < 1 || code > ErrorCodeCount) return nullptr;
  return ErrorTexts[code];
}

// The mailbox numbers some errors its own way: inside it 11, 19 and 20 are read as 19, 20 and 21;
// outside it 21 is read as 18.
static int MailboxCode(int code) {
  if (MailboxOpen) {
    if (code == MailboxMessageNotFound) return ErrorMessageNotFound;
    if (code == MailboxNoFreeMemory) return ErrorNoFreeMemory;
    if (code == MailboxNotYourMessage) return ErrorNotYourMessage;
    return code;
  }
  return code == MailboxNotInThisMode ? ErrorNotInThisMode : code;
}

void ErrorBox(const char* title) {
  if (ProgramConfig.unknown_command_errors == 0 || QuietErrors) return;
  // The new code is stored back, so CommandExchange returns it to its caller. Run this once per
  // reply: in the mailbox 11 becomes 19, and a second pass would make that 20.
  RxFrame.error = static_cast<int8_t>(MailboxCode(RxFrame.error));
  const char* text = ErrorText(RxFrame.error);
  char unknown[24];
  if (text == nullptr) {
    std::snprintf(unknown, sizeof unknown, "Error %d", RxFrame.error);
    text = unknown;
  }
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2 - 4, 25, 1, 30, text, title);
}

void ErrorsReset() {
  MailboxOpen = false;
  QuietErrors = false;
}
