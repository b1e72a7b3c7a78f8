#include "terminal/leaving.h"

#include <cstdio>
#include <iterator>

#include "config/colours.h"
#include "device/incoming.h"
#include "link/errors.h"
#include "link/frames.h"
#include "ui/menu.h"

namespace {

constexpr const char* ExitItems[] = {"Disconnect All and Exit", "Exit Anyway", "Stay"};
constexpr int DisconnectAll = 0;
constexpr int ExitAnyway = 1;
// Each question gets this many tries of 750 ms: a controller that does not answer has no links
// to offer, and the program leaves without waiting for it as long as a command would.
constexpr int QuestionTries = 2;

// The answer to one question: linked, idle, or no answer.
enum Answer { Idle, Linked, Unanswered };

// The link status of one packet channel: the first byte after "CO" is the link state minus one
// (0 disconnected) in its low four bits.
Answer ChannelLinked(int channel) {
  const uint8_t frame[] = {SOH, static_cast<uint8_t>(0x40 + channel), 'C', 'O', ETB};
  int code = SendCommandBounded(frame, QuestionTries);
  if (code == NoReply) return Unanswered;
  if (code != 0) return Idle;
  return RxFrame.length >= 3 && (RxFrame.data[2] & 0x0F) != 0 ? Linked : Idle;
}

// The operating mode: "OP" "AC" and a state digit other than 0 (standby) is an ARQ contact.
Answer ArqLinked() {
  const uint8_t frame[] = {SOH, 'O', 'O', 'P', ETB};
  int code = SendCommandBounded(frame, QuestionTries);
  if (code == NoReply) return Unanswered;
  if (code != 0) return Idle;
  return RxFrame.length >= 5 && RxFrame.data[2] == 'A' && RxFrame.data[3] == 'C' &&
                 RxFrame.data[4] != '0'
             ? Linked
             : Idle;
}

}  // namespace

int ConnectedLinks() {
  // The questions are the program's own; a controller that refuses one just counts as idle.
  const bool quiet = QuietErrors;
  QuietErrors = true;
  // A question left unanswered ends the asking: the controller offers no links to take down.
  int links = 0;
  Answer answer = Idle;
  for (int channel = 0; channel < ChannelCount && answer != Unanswered; ++channel) {
    answer = ChannelLinked(channel);
    if (answer == Linked) links |= 1 << channel;
  }
  if (answer != Unanswered) answer = ArqLinked();
  if (answer == Linked) links |= ArqLinkBit;
  QuietErrors = quiet;
  return answer == Unanswered ? 0 : links;
}

int ExitConfirmed() {
  const int links = ConnectedLinks();
  if (links == 0) return 1;
  const int chosen = MenuSelect({.top = 10,
                                 .left = 27,
                                 .count = static_cast<int>(std::size(ExitItems)),
                                 .width = 25,
                                 .items = ExitItems,
                                 .text_attr = Colour(SlotErrorText),
                                 .border_attr = Colour(SlotErrorBorder),
                                 .bordered = true,
                                 .title = " Stations Connected "});
  if (chosen == DisconnectAll) {
    for (int channel = 0; channel < ChannelCount; ++channel) {
      if ((links & (1 << channel)) == 0) continue;
      const uint8_t frame[] = {SOH, static_cast<uint8_t>(0x40 + channel), 'D', 'I', ETB};
      SendCommand(frame);
    }
    if (links & ArqLinkBit) SendCommandText("DI");
    return 1;
  }
  return chosen == ExitAnyway ? 1 : 0;
}
