// The FAX/NAVTEX/TDM Setup Screen: the 33 places of the FAX group, three to a row (eight of them
// blank), with NAVMSG and NAVSTN and their list texts on rows 6 and 7. Leaving it makes SENDPAC's
// character the one that sends a packet.
#include <cstdio>

#include "device/params.h"
#include "setup/field_edit.h"
#include "setup/screen_parts.h"
#include "setup/screens.h"
#include "ui/window.h"

namespace {

constexpr int Top = 5, Left = 17, Height = 11, Width = 45;
constexpr int LastRow = 10;
constexpr int LastCol = 40;
constexpr int FieldStep = 15;
constexpr int HelpFirstTopic = 89;
// On the NAVMSG and NAVSTN rows: the template, the mode inside it and the list text.
constexpr int NavRowFirst = 6, NavRowLast = 7;
constexpr int NavTemplateCol = 23;
constexpr int NavModeCol = 24;
constexpr int NavListCol = 30;
constexpr int NavListWidth = 13;

bool IsNavRow(int row) {
  return row >= NavRowFirst && row <= NavRowLast;
}

char* NavList(int place) {
  return place == PlaceNAVSTN ? Messages.navstn_list : Messages.navmsg_list;
}

void PutNav(TextWindow* w, int row, int place) {
  char text[32];
  std::snprintf(text, sizeof text, "[%-4.4s][%-13.13s]", FaxValues[place], NavList(place));
  SetupPutField(w, row, NavTemplateCol, text, 0);
}

void PutValue(TextWindow* w, int place) {
  const int row = place / 3;
  if (place == PlaceNAVMSG || place == PlaceNAVSTN) {
    PutNav(w, row, place);
    return;
  }
  SetupPutField(w, row, FieldStep * (place % 3) + FieldValueOffset, FaxValues[place],
                FaxTable[place].width);
}

void Draw(TextWindow* w) {
  for (int place = 0; place < FaxCount; ++place) {
    if (FaxTable[place].kind == KindNone) continue;  // shown blank
    SetupPutField(w, place / 3, FieldStep * (place % 3), FaxTable[place].name, 0);
    PutValue(w, place);
  }
}

int ColStep(int) {
  return FieldStep;
}

int Snap(int row, int* col) {
  const int c = *col;
  if (IsNavRow(row)) {
    *col = c < 15 ? FieldValueOffset : c < 30 ? NavModeCol : NavListCol;
  } else {
    *col = c < 15 ? FieldValueOffset : c < 30 || row > 2 ? 24 : 39;
  }
  return 3 * row + *col / 14;
}

// The NAVMSG or NAVSTN place of a cell on rows 6 and 7 from the mode on; -1 elsewhere.
int NavPlace(int row, int col) {
  if (!IsNavRow(row) || col < NavModeCol) return -1;
  return 3 * row + 1;
}

void Help(int row, int col, int place) {
  const int nav = NavPlace(row, col);
  SetupHelp(HelpFirstTopic + (nav >= 0 ? nav : place), Top + row <= 11 ? 13 : 1, 2);
}

bool IsHexDigit(uint8_t key) {
  return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
}

// NAVMSG or NAVSTN with its mode and list text, and both drawn again.
void SendNav(TextWindow* w, int row, int place) {
  ParamUpper(NavList(place));
  ParamSend(GroupFax, place);
  PutNav(w, row, place);
}

void Act(TextWindow* w, int row, int col, int place, uint8_t ascii) {
  const int nav = NavPlace(row, col);
  if (nav >= 0) {
    if (col == NavModeCol) {
      ParamStep(FaxTable[nav].mnemonic, FaxValues[nav], nullptr);
    } else {
      ParamEditText(w, row, col, NavListWidth, ascii, NavList(nav));
    }
    SendNav(w, row, nav);
    return;
  }
  const ParamPlace& p = FaxTable[place];
  char* value = FaxValues[place];
  switch (p.kind) {
    case KindSwitch:
      ParamStep(p.mnemonic, value, value);
      break;
    case KindHex:
      if (!IsHexDigit(ascii)) return;
      ParamEditNumber({.w = w,
                       .row = row,
                       .col = col,
                       .first_key = ascii,
                       .kind = KindHex,
                       .min = 0,
                       .max = p.max,
                       .mnemonic = p.mnemonic,
                       .value = value,
                       .title_place = place,
                       .title_group = GroupFax});
      break;
    case KindDecimal:
      if (ascii < '0' || ascii > '9') return;
      ParamEditNumber({.w = w,
                       .row = row,
                       .col = col,
                       .first_key = ascii,
                       .kind = KindDecimal,
                       .min = p.min,
                       .max = p.max,
                       .mnemonic = p.mnemonic,
                       .value = value,
                       .title_place = place,
                       .title_group = GroupFax});
      break;
    default:
      return;
  }
  PutValue(w, place);
}

const GridForm Form = {LastRow, LastCol, ColStep, true, Snap, Help, Act};

}  // namespace

void FaxSetupScreen() {
  TextWindow* w =
      SetupWindow(Top, Left, Height, Width, " FAX/NAVTEX/TDM Setup Screen ", " Alt-H:Help ");
  Draw(w);
  WinGoto(w, 0, FieldValueOffset);
  SetupRunGrid(w, Form);
  WinClose(w);
  SendPacketChar = ParamSendPacketValue();
}
