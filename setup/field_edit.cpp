#include "setup/field_edit.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Leading digits (after blanks) as a number; none gives 0.
long ReadDecimal(const char* text) {
  while (*text == ' ') ++text;
  long number = 0;
  for (int i = 0; text[i] >= '0' && text[i] <= '9' && i < 9; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

void WriteNumber(char* value, long number, int width, bool hex) {
  static const char digits[] = "0123456789ABCDEF";
  int base = hex ? 16 : 10;
  for (int i = width - 1; i >= 0; --i) {
    value[i] = digits[number % base];
    number /= base;
  }
  value[width] = 0;
}

// The code the controller sent, from the one the error box shows in the mailbox (11 is shown as
// 19, 19 as 20, 20 as 21).
int8_t MailboxCodeSent(int8_t shown) {
  switch (shown) {
    case 19:
      return 11;
    case 20:
      return 19;
    case 21:
      return 20;
  }
  return shown;
}

// Says why a typed number was not taken: the field keeps its value.
void RangeBox(bool hex, long min, long max) {
  char text[40];
  if (hex)
    std::snprintf(text, sizeof text, "Range $%lX to $%lX", min, max);
  else
    std::snprintf(text, sizeof text, "Range %ld to %ld", min, max);
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2 - 4, 25, 1, 30, text,
         " Error ");
}

}  // namespace

void ParamEditNumber(const NumberEdit& edit) {
  TextWindow* w = edit.w;
  const bool hex = edit.kind == KindHex;
  const uint8_t first_key = edit.first_key;
  if (first_key != 0 && !hex && (first_key < '0' || first_key > '9')) return;

  const int width = ParamNumberWidth(edit.kind, edit.max);
  char entry[8] = {};
  WinGoto(w, edit.row, edit.col);
  const LineEditResult result = LineEdit(w, entry, width, first_key);

  char* value = edit.value;
  if (result != LineEditCancelled) {
    long number = 0;
    bool have = hex ? ParamReadHex(entry, &number) : (number = ReadDecimal(entry), true);
    if (have && number >= edit.min && number <= edit.max)
      WriteNumber(value, number, width, hex);
    else if (entry[0] != '\0')
      RangeBox(hex, edit.min, edit.max);
  }
  value[width] = 0;

  ParamBuildNumber(edit.mnemonic, edit.previous_value, value, hex);
  if (ParamSendBuffer() > 0) {
    // SendCommand's box has already turned the stored code into its mailbox meaning; the box
    // below does so again, so it gets the code back as the controller sent it and shows the same
    // text.
    if (MailboxOpen && ProgramConfig.unknown_command_errors != 0 && !QuietErrors) {
      RxFrame.error = MailboxCodeSent(RxFrame.error);
    }
    const int count = ParamCountOf(edit.title_group);
    const int place = edit.title_place >= 0 && edit.title_place < count ? edit.title_place : 0;
    ErrorBox(ParamTableOf(edit.title_group)[place].name);
  }
  WinGoto(w, edit.row, edit.col);
}

void ParamEditText(TextWindow* w, int row, int col, int width, uint8_t first_key, char* value) {
  if (first_key == KeyEsc) return;
  char entry[128] = {};
  constexpr int MaxWidth = static_cast<int>(sizeof entry) - 2;
  if (width > MaxWidth) width = MaxWidth;
  if (width < 1) width = 1;
  WinGoto(w, row, col);
  const LineEditResult result = LineEdit(w, entry, width, first_key != KeyEnter ? first_key : 0);
  WinGoto(w, row, col);
  if (result != LineEditText) return;

  // Left-justified in exactly width characters.
  int length = static_cast<int>(std::strlen(entry));
  if (length > width) length = width;
  std::memcpy(value, entry, length);
  std::memset(value + length, ' ', width - length);
  value[width] = 0;
}
