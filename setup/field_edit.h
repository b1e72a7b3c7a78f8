#pragma once
// The editing of one parameter field on the setup screens (and of the beacon interval the
// terminal asks for): a number or a text typed over the field at its row and column of a window,
// kept when it is valid, and for a number the place's command sent at once.

#include <cstdint>

#include "device/params.h"

struct TextWindow;

// A number field: where it is, the first key, the place's kind and limits, its command and
// value, and the place whose display name titles an error box when the controller refuses.
struct NumberEdit {
  TextWindow* w = nullptr;
  int row = 0;
  int col = 0;
  uint8_t first_key = 0;         // 0: none
  ParamKind kind = KindDecimal;  // KindDecimal or KindHex
  int min = 0;
  int max = 0;
  const char* mnemonic = "";
  const char* previous_value = nullptr;  // the mode, for the BEACON and PACTIME intervals
  char* value = nullptr;
  int title_place = 0;
  ParamGroup title_group = GroupPacket;
};

// Reads a number typed into the field and sends the place's command (ParamBuildNumber). On a
// decimal field a first key that is not a digit does nothing. The entry replaces value when it
// lies in min..max (written zero-padded to the field width, hex in upper case); otherwise, and on
// Escape, the old value is sent again. When the controller refuses the command an error box
// titled with the display name of title_place follows SendCommand's own: MFILTER uses 58, the
// intervals their mode's place (54 or 56), so the terminal's beacon interval passes 54 in the
// packet group.
void ParamEditNumber(const NumberEdit& edit);

// Reads a text typed into the field at (row, col) of w: Escape as first key, an empty entry and
// Escape leave value alone; otherwise value becomes the entry padded with blanks to width
// characters (value holds width + 1 bytes). first_key 0 means none. Nothing is sent: the caller
// upper-cases the value (ParamUpper) and sends its command.
void ParamEditText(TextWindow* w, int row, int col, int width, uint8_t first_key, char* value);
