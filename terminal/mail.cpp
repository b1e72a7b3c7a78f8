#include "terminal/mail.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "terminal/actions.h"
#include "terminal/divider.h"
#include "terminal/mailsave.h"
#include "ui/boxes.h"
#include "ui/lineedit.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// The values are positions in MailItems and are compared with the result of MenuSelect, so both
// lists must keep the same order; the assertion below checks only their lengths.
enum MailItem { ItemBye, ItemKill, ItemList, ItemRead, ItemSend, ItemBack };
constexpr const char* MailItems[] = {
    "Bye", "Kill Message", "List Messages", "Read Message", "Send Message", "Back",
};
static_assert(std::size(MailItems) == ItemBack + 1);

constexpr int NumberLimit = 3;
constexpr int CallLimit = 10;
// The frame carries two digits: messages 1 to 99.
constexpr int LastMessage = 99;

// Stops at the first character that is not a digit: "12a" gives 12, and a text without a leading
// digit gives 0, which AskNumber rejects. Digits past the bound are skipped so that n cannot
// overflow.
int LeadingNumber(const char* text) {
  int n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    if (n < 1000) n = n * 10 + (*p - '0');
  }
  return n;
}

TextWindow* OpenAskBox(const char* title) {
  TextWindow* w =
      WinOpen(ScreenRows / 2, 30, 1, 20, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(w, title);
  return w;
}

// The message number, 1 to 99; the box asks again for anything else.
int AskNumber() {
  TextWindow* w = OpenAskBox("Enter Message #");
  char text[NumberLimit + 2] = "";
  int number = 0;
  for (;;) {
    WinGoto(w, 0, 0);
    LineEdit(w, text, NumberLimit);
    number = LeadingNumber(text);
    if (number >= 1 && number <= LastMessage) break;
  }
  WinClose(w);
  return number;
}

// The call sign for Send Message, as typed (possibly empty); false when ESC cancelled it.
bool AskCall(char* call) {
  TextWindow* w = OpenAskBox("Enter Callsign");
  char text[CallLimit + 2] = "";
  WinGoto(w, 0, 0);
  const LineEditResult result = LineEdit(w, text, CallLimit);
  WinClose(w);
  if (result == LineEditCancelled) return false;
  std::snprintf(call, CallLimit + 1, "%.*s", CallLimit, text);
  return true;
}

int SendMailCommand(const char* mnemonic, const char* argument) {
  uint8_t frame[2 + 2 + CallLimit + 2 + 1];
  int n = 0;
  frame[n++] = SOH;
  frame[n++] = 'O';
  frame[n++] = static_cast<uint8_t>(mnemonic[0]);
  frame[n++] = static_cast<uint8_t>(mnemonic[1]);
  const int first = n;
  for (const char* p = argument; *p != '\0' && n < first + CallLimit + 1; ++p) {
    frame[n++] = static_cast<uint8_t>(*p);
  }
  // The argument is cut to the length CompletePairsLength accepts before ETB closes the frame.
  n = first + CompletePairsLength(frame, first, n);
  frame[n] = ETB;
  return SendCommand(frame);
}

// The reply of a listing or a message without text of its own.
void PakMailError() {
  if (RxFrame.error > 0) {
    ErrorBox("PakMail Error");
    return;
  }
  if (ProgramConfig.unknown_command_errors == 0 || QuietErrors) return;
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), ScreenRows / 2 - 4, 25, 1, 30,
         "No Text In The Answer", "PakMail Error");
}

bool StartsWith(const char* mnemonic) {
  return RxFrame.length >= 2 && RxFrame.data[0] == mnemonic[0] && RxFrame.data[1] == mnemonic[1];
}

// Shows the text of a mailbox frame (its mnemonic taken off, each lone CR followed by an LF) in
// the receive window, and captures it as shown.
void ShowMailText() {
  // Room for every byte to be a CR that gains an LF, plus the NUL.
  static char shown[2 * FrameDataSize + 1];
  int n = 0;
  const int length = RxFrame.length < FrameDataSize ? RxFrame.length : FrameDataSize - 1;
  for (int i = 2; i < length; ++i) {
    const uint8_t b = RxFrame.data[i];
    if (b == 0) continue;
    shown[n++] = static_cast<char>(b);
    // A CR already followed by LF is left as it is; one that ends the frame gets its LF here.
    if (b == '\r' && (i + 1 >= length || RxFrame.data[i + 1] != '\n')) shown[n++] = '\n';
  }
  shown[n] = '\0';
  if (ReceiveWindow == nullptr || n == 0) return;
  WinPuts(ReceiveWindow, shown);
  CaptureWrite(reinterpret_cast<const uint8_t*>(shown), n);
}

void CollectText(const char* mnemonic) {
  const bool has_text = RxFrame.length >= 4 && RxFrame.data[3] >= 0x21 && RxFrame.data[3] <= 0x7E;
  if (!has_text) {
    PakMailError();
    return;
  }
  int idle = 0;
  while (idle < MailIdleAnswers) {
    if (StartsWith(mnemonic) || StartsWith("L1") || StartsWith("R1")) {
      if (RxFrame.control == 'O') ShowMailText();
    } else if (RxFrame.length > 0 && RxFrame.control != 'O') {
      // Received text of a channel: held behind the frames the command's exchange held, for the
      // receive window after the listing. The answers here are read from the line, never from the
      // held frames, so the order they came in is kept.
      HoldFrame(RxFrame.data, RxFrame.length, RxFrame.control);
    }
    idle = MailNextAnswerEmpty() ? idle + 1 : 0;
  }
}

}  // namespace

void MailMenu() {
  const int chosen = MenuSelect({.top = 2,
                                 .left = 32,
                                 .count = static_cast<int>(std::size(MailItems)),
                                 .width = 16,
                                 .items = MailItems,
                                 .text_attr = Colour(SlotSetupText),
                                 .border_attr = Colour(SlotSetupBorder),
                                 .bordered = true,
                                 .initial = 0,
                                 .title = "Mail Menu"});
  if (chosen == ItemBack) return;

  if (chosen == ItemBye) {
    MailBye();
  } else {
    DividerWrite(DividerMailbox);
    char argument[CallLimit + 1] = "";
    if (chosen == ItemKill || chosen == ItemRead) {
      std::snprintf(argument, sizeof argument, "%2.2d", AskNumber() % 100);
    }
    bool send = true;
    if (chosen == ItemSend) {
      send = AskCall(argument);
      if (send) DividerWrite(DividerSend);
    }
    if (send) {
      const char* mnemonic = chosen == ItemKill   ? "K1"
                             : chosen == ItemList ? "L1"
                             : chosen == ItemRead ? "R1"
                                                  : "S1";
      const bool collect = chosen == ItemList || chosen == ItemRead;
      if (collect) QuietErrors = true;
      const int error = SendMailCommand(mnemonic, argument);
      if (collect) QuietErrors = false;
      if (chosen == ItemSend) {
        // A reply that says more than its status, or an error, means no message is being taken.
        const bool refused = error != 0 || (RxFrame.length >= 4 && RxFrame.data[3] != 0);
        if (refused) DividerWrite(DividerMailbox);
      } else if (collect) {
        CollectText(mnemonic);
      }
      // The frames held by the exchange and during a listing, in the order they came.
      while (HeldFrameCount() != 0) HandleNextFrame();
    }
  }
  if (ReceiveWindow != nullptr) {
    int row = 0;
    int col = 0;
    WinWhere(ReceiveWindow, &row, &col);
    WinGoto(ReceiveWindow, row, col);
  }
}
