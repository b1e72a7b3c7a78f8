// The program parameter menu and the resizing of the scroll-back store.
#include "setup/params_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/video.h"
#include "setup/comport.h"
#include "ui/boxes.h"
#include "ui/lineedit.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/window.h"

// The allocator that ResizeLineStore passes on, taking a count and a size as calloc does. A
// replacement takes effect from the next resize.
void* (*LineStoreAllocate)(size_t count, size_t size) = std::calloc;

namespace {

// The values index Labels and Texts and are also what MenuSelect's result is compared with, so
// their order must match the labels. ItemCount stays last, as it sizes the arrays; the assertion
// below checks the number of labels, not their order.
enum Item : int {
  ItemErrors,
  ItemInitPk232,
  ItemComPort,
  ItemBaud,
  ItemMouse,
  ItemRx25,
  ItemRx43,
  ItemMail,
  ItemScrollBack,
  ItemReturn,
  ItemCount
};

const char* const Labels[] = {
    "Unknown Command Errors",   "Initialization of PK-232", "Specify Com Port",
    "Specify Baud Rate",        "Initialize Mouse Cursor",  "Rx Window (25 line mode)",
    "Rx Window (43 line mode)", "Save/Restore Mail",        "Scroll Back Buffer Size",
    "Return to Previous Menu",
};
static_assert(std::size(Labels) == ItemCount);

constexpr int TextSize = 40;  // 39 characters and the NUL
// Where an item's state or value begins; a switch's label must be shorter than this, or Rewrite
// would overwrite its end.
constexpr int StateColumn = 25;
constexpr int MenuTop = 9;

// The baud rates offered; the label is read as the rate.
const char* const BaudLabels[] = {"1200", "2400", "4800", "9600"};
constexpr int BaudMenuLeft = 32;
constexpr int BaudMenuWidth = 16;

// The largest receive windows that still leave a transmit row, given the five rows ChangeRxRows
// sets aside: 25 - 19 - 5 and 43 - 37 - 5 both give 1.
constexpr int Rx25Max = 19;
constexpr int Rx43Max = 37;
constexpr int ScrollBackMin = 20;
constexpr int ScrollBackMax = 900;

constexpr int BoxTop = 11;
constexpr int BoxLeft = 25;
constexpr int BoxWidth = 35;

char Texts[ItemCount][TextSize];

// A null result means that the item is no switch; Rewrite and ProgramParamMenu both use it to tell
// the two kinds apart.
int16_t* SwitchOf(int item) {
  switch (item) {
    case ItemErrors:
      return &ProgramConfig.unknown_command_errors;
    case ItemInitPk232:
      return &ProgramConfig.init_pk232;
    case ItemMouse:
      return &ProgramConfig.init_mouse_cursor;
    case ItemMail:
      return &ProgramConfig.save_restore_mail;
  }
  return nullptr;
}

// The item's text: its label padded with blanks and its current value.
void Rewrite(int item) {
  char* text = Texts[item];
  std::snprintf(text, TextSize, "%-39s", Labels[item]);
  if (int16_t* on = SwitchOf(item)) {
    std::snprintf(text + StateColumn, TextSize - StateColumn, "%s",
                  *on != 0 ? "(Enabled) " : "(Disabled)");
    // Switching the program's own pointer on shows it at once.
    if (item == ItemMouse && *on != 0) {
      MouseInit(!VideoMonochrome());
      MouseShow();
    }
    return;
  }
  // Formatted wide, kept to the item's 39 characters (a value out of its range from a damaged
  // settings file is cut, not written past the text).
  char line[64];
  switch (item) {
    case ItemComPort:
      if (StationDevice[0] != '\0') {
        // The station's own device by the end of its name, as much as the item shows.
        const char* slash = std::strrchr(StationDevice, '/');
        const char* name = std::strncmp(StationDevice, "tcp:", 4) == 0 ? "network"
                           : slash != nullptr                          ? slash + 1
                                                                       : StationDevice;
        std::snprintf(line, sizeof line, "Specify Com Port         (%.7s)", name);
      } else {
        std::snprintf(line, sizeof line, "Specify Com Port         (Port %1.1d)",
                      ProgramConfig.com_port + 1);
      }
      break;
    case ItemBaud:
      std::snprintf(line, sizeof line, "Specify Baud Rate        (%d)  ", ProgramConfig.baud_rate);
      break;
    case ItemRx25:
      std::snprintf(line, sizeof line, "Rx Window (25 line mode) (%2.2d)    ",
                    ProgramConfig.rx_rows_25);
      break;
    case ItemRx43:
      std::snprintf(line, sizeof line, "Rx Window (43 line mode) (%2.2d)    ",
                    ProgramConfig.rx_rows_43);
      break;
    case ItemScrollBack:
      std::snprintf(line, sizeof line, "Scroll Back Buffer Size    (%3.3d)     ",
                    ProgramConfig.scroll_back_size);
      break;
    default:
      // Drawn no wider than the menu: a full-width text on its last row would scroll it.
      std::snprintf(line, sizeof line, "%s", Labels[item]);
      break;
  }
  std::snprintf(text, TextSize, "%.39s", line);
}

// The whole text as a number: digits only, at least one.
bool ReadCount(const char* text, int* number) {
  if (text[0] == '\0') return false;
  int value = 0;
  for (int i = 0; text[i] != '\0'; ++i) {
    // A fifth digit is refused, which keeps the value at 9999 or less and the sum clear of
    // overflow.
    if (text[i] < '0' || text[i] > '9' || i >= 4) return false;
    value = value * 10 + (text[i] - '0');
  }
  *number = value;
  return true;
}

// Asks in box until the answer reads as a number from min to max; an empty answer or Escape
// keeps current. Returns the number.
int AskCount(TextWindow* box, int current, int min, int max, int digits) {
  for (;;) {
    WinClear(box);
    char entry[8];
    std::snprintf(entry, sizeof entry, "%d", current);
    WinGoto(box, 0, 0);
    if (LineEdit(box, entry, digits) != LineEditText) return current;
    int number = 0;
    if (ReadCount(entry, &number) && number >= min && number <= max) return number;
  }
}

// The port is chosen first and the operator is told to move the cable before the link is touched.
// Everything after the menu runs even when the same port is picked again.
void ChangeComPort() {
  ComPortMenu();
  // Wide enough for its text, which the menu's small box would wrap.
  MsgBox(Colour(SlotStatusText), Colour(SlotStatusBorder), 11, 35, 1, 31,
         "Connect PK-232 to Proper Port", "");
  TextWindow* box =
      WinOpen(ScreenRows / 2, 25, 1, 35, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinPuts(box, "Re-initalizing the COM Port");
  // The order matters: the port in use is closed before the controller is started again, and the
  // clock is set only after that start.
  PortClose();
  ControllerStart();
  SetControllerClock();
  WinClose(box);
}

// Over raw TCP the server sets the line's rate: a new rate told to the controller would leave it
// at a rate the line no longer has.
void RateFixedBox() {
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), 11, 18, 2, 44,
         "The Server Sets The Line's Rate (Raw TCP):\r\nBaud Rate Not Changed", " Error ");
}

void ChooseBaud() {
  const int chosen = MenuSelect({.top = MenuTop,
                                 .left = BaudMenuLeft,
                                 .count = static_cast<int>(std::size(BaudLabels)),
                                 .width = BaudMenuWidth,
                                 .items = BaudLabels,
                                 .text_attr = Colour(SlotPromptText),
                                 .border_attr = Colour(SlotPromptBorder),
                                 .bordered = true,
                                 .initial = 0,
                                 .title = "Enter BAUD Rate"});
  ProgramConfig.baud_rate = static_cast<int16_t>(std::atoi(BaudLabels[chosen]));
}

void ChangeRxRows(int item) {
  const bool rows_25 = item == ItemRx25;
  const int max = rows_25 ? Rx25Max : Rx43Max;
  int16_t* field = rows_25 ? &ProgramConfig.rx_rows_25 : &ProgramConfig.rx_rows_43;
  TextWindow* box =
      WinOpen(BoxTop, BoxLeft, 1, BoxWidth, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  char title[40];
  std::snprintf(title, sizeof title, "Enter Size of Receive Window (1-%2.2d)", max);
  WinTitle(box, title);
  const int rows = AskCount(box, *field, 1, max, 2);
  WinClose(box);
  *field = static_cast<int16_t>(rows);
  // The live window follows only the setting for the mode now on screen. Changing the 43-line size
  // on a 25-row screen is just stored, and RxRows stays as it is.
  if (rows_25 == (ScreenRows != 43)) RxRows = rows;
  // The transmit window gets what is left: 25 rows with 15 for receiving leave 25 - 15 - 5 = 5.
  TxRows = ScreenRows - RxRows - 5;
}

void ChangeScrollBack() {
  TextWindow* box =
      WinOpen(BoxTop, BoxLeft, 1, BoxWidth, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(box, "Enter Scroll Back Buffer Size");
  WinFooter(box, " 20 - 900 Lines ");
  const int lines = AskCount(box, ProgramConfig.scroll_back_size, ScrollBackMin, ScrollBackMax, 3);
  WinClose(box);
  // ResizeLineStore stores the setting itself, and only on success, so after a failure the menu
  // goes on showing the old size.
  ResizeLineStore(lines);
}

}  // namespace

int ProgramParamMenu() {
  int baud_chosen = 0;
  for (int item = 0; item < ItemCount; ++item) Rewrite(item);
  const char* items[ItemCount];
  for (int item = 0; item < ItemCount; ++item) items[item] = Texts[item];

  int chosen = 0;
  for (;;) {
    const int width = static_cast<int>(std::strlen(Texts[ItemErrors]));
    chosen = MenuSelect({.top = MenuTop,
                         .left = (VideoColumns - width) / 2,
                         .count = ItemCount,
                         .width = width,
                         .items = items,
                         .text_attr = Colour(SlotSetupText),
                         .border_attr = Colour(SlotSetupBorder),
                         .bordered = true,
                         .initial = chosen,
                         .title = "VORLANE Parameter Menu"});
    if (chosen == ItemReturn) break;
    if (int16_t* on = SwitchOf(chosen)) {
      *on = *on == 0 ? 1 : 0;
    } else if (chosen == ItemComPort) {
      ChangeComPort();
    } else if (chosen == ItemBaud) {
      if (PortRateSettable()) {
        ChooseBaud();
        baud_chosen = 1;
      } else {
        RateFixedBox();
      }
    } else if (chosen == ItemRx25 || chosen == ItemRx43) {
      ChangeRxRows(chosen);
    } else if (chosen == ItemScrollBack) {
      ChangeScrollBack();
    }
    Rewrite(chosen);
  }
  return baud_chosen;
}

// The setting is updated only after the store has been resized, so a failure leaves the old number
// in place. No range is checked here: lines must already be acceptable and fit 16 bits, as
// AskCount ensures for the menu with its 20 to 900.
int ResizeLineStore(int lines) {
  if (ScrollBackResize(lines, LineStoreAllocate) != 0) return -1;
  ProgramConfig.scroll_back_size = static_cast<int16_t>(lines);
  return 0;
}
