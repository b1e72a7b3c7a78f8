// The Packet Setup Screen: the 62 places of the packet group in four columns, BEACON and PACTIME
// on row 14, MFILTER's four bytes on row 15. Leaving it runs the other three setup screens.
#include <cstdio>

#include "device/params.h"
#include "setup/field_edit.h"
#include "setup/screen_parts.h"
#include "setup/screens.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

constexpr int Top = 1, Left = 1, Height = 16, Width = 78;
constexpr int LastRow = 15;
constexpr int LastCol = 76;
constexpr int TimersRow = 14;   // BEACON mode and interval, PACTIME mode and interval
constexpr int MfilterRow = 15;  // the four MFILTER bytes
// Each byte is drawn as "[xx]", four cells, so the values stand at columns 9, 13, 17 and 21.
constexpr int MfilterStep = 4;
constexpr int HelpFirstTopic = 6;  // places 0 to 53
constexpr int HelpBeacon = 60, HelpPactime = 61, HelpMfilter = 62;

// The place whose mnemonic, limits and name a place uses: the mode for the timers' intervals,
// the first byte for MFILTER.
int MnemonicPlace(int place) {
  if (place >= PlaceMfilter) return PlaceMfilter;
  // An interval directly follows its mode in the table, so place - 1 is the mode.
  if (place == PlaceBeaconInterval || place == PlacePactimeInterval) return place - 1;
  return place;
}

// Where a place's value stands.
void PlaceCell(int place, int* row, int* col) {
  // Tested from the highest place down, since each later test relies on the earlier ones having
  // failed. Place 53 falls through to row 13, field 1, column 28.
  if (place >= PlaceMfilter) {
    *row = MfilterRow;
    *col = FieldValueOffset + MfilterStep * (place - PlaceMfilter);
  } else if (place >= PlaceBeaconMode) {
    *row = TimersRow;
    *col = SetupFieldCol(place - PlaceBeaconMode);
  } else {
    *row = place / 4;
    *col = SetupFieldCol(place % 4);
  }
}

void PutValue(TextWindow* w, int place) {
  int row = 0, col = 0;
  PlaceCell(place, &row, &col);
  // Padding to the table's width wipes what a longer old value left behind.
  SetupPutField(w, row, col, PacketValues[place], PacketTable[place].width);
}

void Draw(TextWindow* w) {
  // Stops before MFILTER, whose four bytes share one name and are drawn as a single line below.
  for (int place = 0; place < PlaceMfilter; ++place) {
    int row = 0, col = 0;
    PlaceCell(place, &row, &col);
    SetupPutField(w, row, col - FieldValueOffset, PacketTable[place].name, 0);
    PutValue(w, place);
  }
  char line[40];
  std::snprintf(line, sizeof line, "%-7.7s [%2.2s][%2.2s][%2.2s][%2.2s]",
                PacketTable[PlaceMfilter].name, PacketValues[PlaceMfilter],
                PacketValues[PlaceMfilter + 1], PacketValues[PlaceMfilter + 2],
                PacketValues[PlaceMfilter + 3]);
  SetupPutField(w, MfilterRow, 0, line, 0);
}

int ColStep(int row) {
  return row == MfilterRow ? MfilterStep : SetupFieldStep;
}

int Snap(int row, int* col) {
  const int c = *col;
  if (row == MfilterRow) {
    // Every value column maps to itself, so snapping twice changes nothing: 13 to 16 give byte 1,
    // 17 to 20 give byte 2.
    const int byte = c > 20 ? 3 : c > 16 ? 2 : c > 12 ? 1 : 0;
    *col = FieldValueOffset + MfilterStep * byte;
    return PlaceMfilter + byte;
  }
  int field = SetupFieldOfCol(c);
  // Row 13 holds just places 52 and 53. Without this limit field 2 would give 4 * 13 + 2 = 54,
  // which is BEACON's mode on the next row.
  if (row == 13 && field > 1) field = 1;
  *col = SetupFieldCol(field);
  // Row 13 is two fields short, so 4 * row would be two places too high here.
  if (row == TimersRow) return PlaceBeaconMode + field;
  return 4 * row + field;
}

void Help(int row, int, int place) {
  int topic = HelpFirstTopic + place;
  if (place >= PlaceMfilter) {
    topic = HelpMfilter;
  } else if (place >= PlacePactimeMode) {
    topic = HelpPactime;
  } else if (place >= PlaceBeaconMode) {
    topic = HelpBeacon;
  }
  // Fields in rows 0 to 10 get the help window beneath them; lower ones get it at the top of the
  // screen.
  SetupHelp(topic, row < 11 ? 13 : 1, 3);
}

bool IsDigit(uint8_t key) {
  return key >= '0' && key <= '9';
}

void Act(TextWindow* w, int row, int col, int place, uint8_t ascii) {
  const int named = MnemonicPlace(place);
  const ParamPlace& p = PacketTable[place];
  char* value = PacketValues[place];
  const char* mnemonic = PacketTable[named].mnemonic;

  // Tested before the table's kind, so these bytes are edited as hex whatever kind is listed. All
  // four pass the first byte's mnemonic.
  if (place >= PlaceMfilter) {
    ParamEditNumber({.w = w,
                     .row = row,
                     .col = col,
                     .first_key = ascii,
                     .kind = KindHex,
                     .min = 0,
                     .max = 0xFF,
                     .mnemonic = mnemonic,
                     .value = value,
                     .title_place = PlaceMfilter});
  } else if (p.kind == KindDecimal) {
    // Enter, and so a left click, does nothing on a decimal field: the first digit typed starts
    // the edit.
    if (!IsDigit(ascii)) return;
    const ParamLimits limits = PacketLimits(named);
    // For a timer's interval this is its mode; place 0 has nothing before it.
    const char* previous = place > 0 ? PacketValues[place - 1] : nullptr;
    ParamEditNumber({.w = w,
                     .row = row,
                     .col = col,
                     .first_key = ascii,
                     .kind = KindDecimal,
                     .min = limits.min,
                     .max = limits.max,
                     .mnemonic = mnemonic,
                     .previous_value = previous,
                     .value = value,
                     .title_place = named});
  } else if (p.kind == KindText) {
    ParamEditText(w, row, col, p.width, ascii, value);
    // Upper-cased in the table before ParamSend is called for the place.
    ParamUpper(value);
    ParamSend(GroupPacket, place);
  } else {
    if (ascii != KeyEnter) return;
    // For a timer's mode this is its interval. The bound keeps the last place from reading past
    // the table.
    const char* companion = place + 1 < PacketCount ? PacketValues[place + 1] : nullptr;
    ParamStep(mnemonic, value, companion);
  }
  PutValue(w, place);
}

const GridForm Form = {LastRow, LastCol, ColStep, false, Snap, Help, Act};

}  // namespace

void PacketSetupScreen() {
  TextWindow* w = SetupWindow(Top, Left, Height, Width, " Packet Setup Screen ", " Alt-H:Help ");
  Draw(w);
  WinGoto(w, 0, FieldValueOffset);
  SetupRunGrid(w, Form);
  // Closed before the next screen opens. Escape only moves on along the chain; nothing here skips
  // the remaining screens.
  WinClose(w);
  HfSetupScreen();
  FaxSetupScreen();
  MessageSetupScreen();
}

void SetupScreens() {
  // The chain lives in PacketSetupScreen; calling the other screens here too would show them
  // twice.
  PacketSetupScreen();
}
