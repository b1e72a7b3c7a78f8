#pragma once
// What the four setup screens share: their window, one turn of keyboard and mouse input, the turn
// loop of the three grid screens (packet, AMTOR/BAUDOT/ASCII/MORSE, FAX), writing a value into its
// field and the help call. Rows and columns are inside the window.

#include <cstdint>

struct TextWindow;

// A field's value stands this many columns after the start of its name.
constexpr int FieldValueOffset = 9;
// The packet and AMTOR/BAUDOT/ASCII/MORSE screens have four fields to a row, each this many
// columns wide; a column belongs to the field it is in, the fourth running on to the border.
constexpr int SetupFieldStep = 19;
constexpr int SetupFieldOfCol(int col) {
  return col < SetupFieldStep ? 0 : col < 2 * SetupFieldStep ? 1 : col < 3 * SetupFieldStep ? 2 : 3;
}
// The column of field's value (0 to 3) on such a row.
constexpr int SetupFieldCol(int field) {
  return SetupFieldStep * field + FieldValueOffset;
}
// A left click on the bottom border between these screen columns leaves a screen: the footer
// " ESC to Exit " and a cell either side.
constexpr int FooterClickFirst = 32;
constexpr int FooterClickLast = 46;

// Opens a setup screen's bordered window (Setup colours) at its interior position and size, with
// title, two double lines and hint on the top border and " ESC to Exit " on the bottom one.
TextWindow* SetupWindow(int top, int left, int height, int width, const char* title,
                        const char* hint);

// One turn of input. A click on a row of the interior puts its cell into row and col and becomes
// Enter (left button) or Alt-H (right button); a left click on the footer sets leave.
struct SetupTurn {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool leave = false;
  bool clicked = false;
  int row = 0;
  int col = 0;
};
// Polls the keyboard once and the mouse once for the screen in w.
SetupTurn SetupReadTurn(const TextWindow* w);

// Writes text into the window from (row, col) as it stands, every byte one cell (a DLE and the
// byte after it show as two symbols), cut at the end of the row and padded with blanks to width
// cells when width is larger than the text; the window cursor goes back to (row, col).
void SetupPutField(TextWindow* w, int row, int col, const char* text, int width);
// The same for a text that runs on from (row, col) to the start of the rows below it, as far as
// the window goes; nothing is padded.
void SetupPutText(TextWindow* w, int row, int col, const char* text);

// Shows help topic in the small help window at screen (row, col).
void SetupHelp(int topic, int row, int col);

// The grid screens (packet, AMTOR/BAUDOT/ASCII/MORSE, FAX): their cursor keys, their fields and
// what a key does on each place.
struct GridForm {
  int last_row;
  int last_col;
  int (*col_step)(int row);
  bool click_clears_scan;
  // Moves col onto the value column of the nearest field of row; returns the field's place.
  int (*snap)(int row, int* col);
  // Alt-H or a right click on (row, col), place.
  void (*help)(int row, int col, int place);
  // A character key other than Escape on the field at (row, col), place; the action writes the
  // field's value again when it is done.
  void (*act)(TextWindow* w, int row, int col, int place, uint8_t ascii);
};
// Runs the turns of a grid screen from the first field until Escape or a click on the footer.
void SetupRunGrid(TextWindow* w, const GridForm& form);
