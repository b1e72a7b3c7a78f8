// The download of the whole parameter table, one command per parameter, with a small window that
// names the parameter being sent.
#include "device/init.h"

#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/params.h"
#include "ui/window.h"

namespace {

constexpr int ProgressColumn = 29;
constexpr int ProgressWidth = 22;

// Clears the window and shows the first eight characters of a display name.
void ShowName(TextWindow* w, const char* name) {
  char shown[9] = {};
  std::strncpy(shown, name, 8);
  WinClear(w);
  WinPuts(w, shown);
}

bool IsIntervalOrMfilterTail(int place) {
  return place == PlaceBeaconInterval || place == PlacePactimeInterval ||
         (place > PlaceMfilter && place < PacketCount);
}

}  // namespace

int ControllerInit() {
  TextWindow* w = WinOpen(ScreenRows / 2, ProgressColumn, 1, ProgressWidth, 1,
                          Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinTitle(w, " Initializing PK-232 ");

  // BEACON and PACTIME go out once each from their mode place, MFILTER once from its first byte.
  for (int place = 0; place < PacketCount; ++place) {
    if (IsIntervalOrMfilterTail(place)) continue;
    ShowName(w, PacketTable[place].name);
    ParamSend(GroupPacket, place);
  }

  for (int place = 0; place < HfCount; ++place) {
    ShowName(w, HfTable[place].name);
    ParamSend(GroupHf, place);
  }

  // The first ten rows of the FAX screen; TIME and PROUT stay the controller's own.
  constexpr int FaxPlacesSent = 30;
  for (int place = 0; place < FaxPlacesSent; ++place) {
    if (FaxTable[place].mnemonic[0] == ' ') continue;
    ShowName(w, FaxTable[place].name);
    if (place == PlaceSENDPAC) SendPacketChar = ParamSendPacketValue();
    ParamSend(GroupFax, place);
  }
  WinClear(w);

  WinPuts(w, "Initializing Messages");
  // The address lists, then the texts, then the MBX calls.
  for (int i = 0; i < MessageCount; ++i) {
    if (MessageTable[i].kind != MessageKindList) continue;
    ParamBuildAddress(MessageTable[i].mnemonic, *MessageList(i));
    ParamSendBuffer();
  }
  for (int i = 0; i < MessageCount; ++i) {
    if (MessageTable[i].kind != MessageKindText) continue;
    ParamBuildText(MessageTable[i].mnemonic, MessageBuffer(i));
    ParamSendBuffer();
  }
  ParamBuildMbx();
  ParamSendBuffer();

  WinClose(w);
  return 0;
}
