// The AMTOR/BAUDOT/ASCII/MORSE Setup Screen: the 26 places of the HF group, four to a row. After a
// SELCAL is set the controller is asked for it, and its answer is shown: it may make one of its
// own.
#include <cstring>

#include "device/params.h"
#include "link/frames.h"
#include "setup/field_edit.h"
#include "setup/screen_parts.h"
#include "setup/screens.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

constexpr int Top = 9, Left = 1, Height = 7, Width = 78;
constexpr int LastRow = 6;
constexpr int LastCol = 76;
constexpr int HelpFirstTopic = 63;

void PutValue(TextWindow* w, int place) {
  SetupPutField(w, place / 4, SetupFieldCol(place % 4), HfValues[place], HfTable[place].width);
}

void Draw(TextWindow* w) {
  for (int place = 0; place < HfCount; ++place) {
    SetupPutField(w, place / 4, SetupFieldStep * (place % 4), HfTable[place].name, 0);
    PutValue(w, place);
  }
}

int ColStep(int) {
  return SetupFieldStep;
}

int Snap(int row, int* col) {
  const int c = *col;
  int field = SetupFieldOfCol(c);
  if (row == LastRow && field > 1) field = 1;
  *col = SetupFieldCol(field);
  return 4 * row + field;
}

void Help(int row, int, int place) {
  SetupHelp(HelpFirstTopic + place, Top + row <= 11 ? 13 : 1, 3);
}

// The controller's answer to the query just made, as the place's value: printable characters
// only, cut and blank-padded to the place's width.
void TakeAnswer(char* value, int width) {
  const uint8_t* text = RxFrame.data + 2;
  int length = RxFrame.length - 2;
  if (length < 0) length = 0;
  int i = 0;
  for (; i < width && i < length && text[i] != 0; ++i) {
    value[i] = text[i] >= 0x20 && text[i] < 0x7F ? static_cast<char>(text[i]) : ' ';
  }
  for (; i < width; ++i) value[i] = ' ';
  value[width] = '\0';
}

void Act(TextWindow* w, int row, int col, int place, uint8_t ascii) {
  const ParamPlace& p = HfTable[place];
  char* value = HfValues[place];
  if (p.kind == KindDecimal) {
    if (ascii < '0' || ascii > '9') return;
    const ParamLimits limits = HfLimits(place);
    ParamEditNumber({.w = w,
                     .row = row,
                     .col = col,
                     .first_key = ascii,
                     .kind = KindDecimal,
                     .min = limits.min,
                     .max = limits.max,
                     .mnemonic = p.mnemonic,
                     .value = value,
                     .title_place = place,
                     .title_group = GroupHf});
  } else if (p.kind == KindText) {
    ParamEditText(w, row, col, p.width, ascii, value);
    ParamUpper(value);
    if (ParamSend(GroupHf, place) <= 0) {  // codes 1 to 21 are refusals
      const uint8_t query[] = {
          SOH, 'O', static_cast<uint8_t>(p.mnemonic[0]), static_cast<uint8_t>(p.mnemonic[1]),
          ETB, 0};
      if (SendCommand(query) <= 0) TakeAnswer(value, p.width);
    }
  } else {
    if (ascii != KeyEnter) return;
    const char* companion = place + 1 < HfCount ? HfValues[place + 1] : nullptr;
    ParamStep(p.mnemonic, value, companion);
  }
  PutValue(w, place);
}

const GridForm Form = {LastRow, LastCol, ColStep, false, Snap, Help, Act};

}  // namespace

void HfSetupScreen() {
  TextWindow* w = SetupWindow(Top, Left, Height, Width, " AMTOR/BAUDOT/ASCII/MORSE Setup Screen ",
                              " Alt-H:Help ");
  Draw(w);
  WinGoto(w, 0, FieldValueOffset);
  SetupRunGrid(w, Form);
  WinClose(w);
}
