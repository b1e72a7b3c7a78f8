// The terminal commands that ask the operator for a text: Connect, the AMTOR calls, the Morse
// speed and the beacon interval.

#include "terminal/commands.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "setup/field_edit.h"
#include "terminal/actions.h"
#include "terminal/status.h"
#include "ui/boxes.h"
#include "ui/lineedit.h"
#include "ui/window.h"

namespace {

constexpr int CallSignLimit = 40;
constexpr int SelcalLimit = 7;
constexpr int MorseSpeedLimit = 2;
constexpr int MorseSpeedMin = 4;
constexpr int MorseSpeedMax = 100;
// SOH, control byte, mnemonic, the longest argument (a call sign with a quoted pair at its last
// place) and ETB.
constexpr int ChannelFrameSize = 2 + 2 + CallSignLimit + 2 + 1;

// The leading decimal digits of a text, 0 when there are none; stops growing past 999.
int LeadingNumber(const char* text) {
  int n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    if (n < 1000) n = n * 10 + (*p - '0');
  }
  return n;
}

}  // namespace

int CompletePairsLength(const uint8_t* data, int first, int end) {
  int i = first;
  while (i < end) {
    if (data[i] == DLE) {
      if (i + 1 >= end) return i - first;
      i += 2;
    } else {
      ++i;
    }
  }
  return end - first;
}

int SendChannelCommand(const char* mnemonic, const char* argument) {
  uint8_t frame[ChannelFrameSize];
  int n = 0;
  frame[n++] = SOH;
  frame[n++] = static_cast<uint8_t>(0x40 + CurrentChannel);
  frame[n++] = static_cast<uint8_t>(mnemonic[0]);
  frame[n++] = static_cast<uint8_t>(mnemonic[1]);
  const int first = n;
  for (const char* p = argument; *p != '\0' && n < ChannelFrameSize - 1; ++p) {
    frame[n++] = static_cast<uint8_t>(*p);
  }
  n = first + CompletePairsLength(frame, first, n);
  frame[n] = ETB;
  return SendCommand(frame);
}

void ConnectCommand() {
  if (PromptText(CallSignText, CallSignLimit) == 0) return;
  SendChannelCommand("CO", CallSignText);
}

void SelcalCall(const char* mnemonic) {
  if (PromptText(SelcalText, SelcalLimit) == 0) return;
  SendChannelCommand(mnemonic, SelcalText);
}

int MorseSpeedPrompt() {
  std::snprintf(MorseSpeedText, sizeof MorseSpeedText, "%.3s", HfValues[PlaceMSPEED]);
  TextWindow* w = WinOpen(5, 10, 1, 50, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(w, " Enter Speed for Morse ");
  std::snprintf(PromptScratch, sizeof PromptScratch, "%s", MorseSpeedText);
  int speed = 0;
  LineEditResult result = LineEditEmpty;
  for (;;) {
    WinGoto(w, 0, 0);
    result = LineEdit(w, PromptScratch, MorseSpeedLimit);
    if (result != LineEditText) break;
    speed = LeadingNumber(PromptScratch);
    if (speed >= MorseSpeedMin && speed <= MorseSpeedMax) break;
    // Asked again with the speed that Enter keeps, so the field shows what it would return.
    Beep();
    WinGoto(w, 0, 0);
    WinClearEol(w);
    std::snprintf(PromptScratch, sizeof PromptScratch, "%s", MorseSpeedText);
  }
  WinClose(w);
  if (result == LineEditText) {
    // speed is 4..100 here; the modulo tells the compiler it fits in three digits.
    std::snprintf(MorseSpeedText, sizeof MorseSpeedText, "%2.2u",
                  static_cast<unsigned>(speed) % 1000u);
  }
  return 1;
}

void MorseSpeedCommand() {
  MorseSpeedPrompt();
  if (SendChannelCommand("MP", MorseSpeedText) != 0) {
    ErrorBox("MSPEED");
  } else {
    std::snprintf(HfValues[PlaceMSPEED], ValueSize, "%s", MorseSpeedText);
  }
  StatusPut(0, 10, HfValues[PlaceMSPEED]);
}

void BeaconIntervalCommand() {
  TextWindow* w =
      WinOpen(ScreenRows / 2, 30, 1, 20, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(w, " Enter Interval ");
  const ParamLimits limits = PacketLimits(PlaceBeaconMode);
  WinGoto(w, 0, 0);
  ParamEditNumber({.w = w,
                   .kind = KindDecimal,
                   .min = limits.min,
                   .max = limits.max,
                   .mnemonic = "BE",
                   .previous_value = PacketValues[PlaceBeaconMode],
                   .value = PacketValues[PlaceBeaconInterval],
                   .title_place = PlaceBeaconMode});
  WinClose(w);
  StatusPut(0, 46, PacketValues[PlaceBeaconInterval]);
}
