// The menus and lists of the terminal commands: the mode command menus, Choose a Mode and the
// Stations Heard list.

#include "terminal/commands.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "terminal/actions.h"
#include "terminal/divider.h"
#include "terminal/screen.h"
#include "terminal/status.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// A menu line pairs its text with the scan code of the key that does the same. ModeMenu hands that
// code to TerminalCommand, so picking a line runs the command as its key would. A scan of 0 marks
// the line that only leaves the menu.
struct MenuEntry {
  const char* text;
  uint8_t scan;
};

// The order here is the order on the screen, and the index MenuSelect returns picks the scan from
// the same row, so a text and its scan must move together.
constexpr MenuEntry PacketMenu[] = {
    {"Open/Close Capture File", ScanF1},
    {"Send A File", ScanShiftF1},
    {"View A File", ScanCtrlF1},
    {"Hold/Unhold Capture File", ScanAltF1},
    {"Connect", ScanF3},
    {"Disconnect", ScanF4},
    {"Packet ID", ScanF5},
    {"Toggle CONPERM", ScanF8},
    {"Clear Rx Window", ScanAltC},
    {"Clear Tx Window", ScanAltT},
    {"Clear Scroll Back Buffer", ScanCtrlPgUp},
    {"SETUP Screens", ScanAltS},
    {"Define Keyboard Macros", ScanAltM},
    {"MHEARD", ScanEnd},
    {"MDCHECK/Mail Menu", ScanF2},
    {"Shell to DOS", ScanAltD},
    {"Call Editor", ScanAltE},
    {"External File Xfer Program", ScanAltY},
    {"Return to Previous Screen ", 0},
};
constexpr MenuEntry AmtorMenu[] = {
    {"Open/Close Capture File", ScanF1},
    {"Send A File", ScanShiftF1},
    {"View A File", ScanCtrlF1},
    {"Hold/Unhold Capture File", ScanAltF1},
    {"ARQ Call", ScanF2},
    {"FEC Call", ScanF3},
    {"SELFEC Call", ScanF4},
    {"Force Letters", ScanF5},
    {"Force Figures", ScanShiftF5},
    {"TCLEAR", ScanF7},
    {"ACHG", ScanF9},
    {"Clear Rx Window", ScanAltC},
    {"Clear Tx Window", ScanAltT},
    {"Clear Scroll Back Buffer", ScanCtrlPgUp},
    {"SETUP Screens", ScanAltS},
    {"Define Keyboard Macros", ScanAltM},
    {"Shell to DOS", ScanAltD},
    {"Call Editor", ScanAltE},
    {"Return to Previous Screen", 0},
};
constexpr MenuEntry RttyMenu[] = {
    {"Open/Close Capture File", ScanF1},
    {"Send A File", ScanShiftF1},
    {"View A File", ScanCtrlF1},
    {"Hold/Unhold Capture File", ScanAltF1},
    {"Force Letters", ScanF5},
    {"Force Figures", ScanShiftF5},
    {"TCLEAR", ScanF7},
    {"Clear Rx Window", ScanAltC},
    {"Clear Tx Window", ScanAltT},
    {"Clear Scroll Back Buffer", ScanCtrlPgUp},
    {"SETUP Screens", ScanAltS},
    {"Define Keyboard Macros", ScanAltM},
    {"Shell to DOS", ScanAltD},
    {"Call Editor", ScanAltE},
    {"Return to Previous Screen", 0},
};
constexpr MenuEntry MorseMenu[] = {
    {"Open/Close Capture File", ScanF1},
    {"Send A File", ScanShiftF1},
    {"View A File", ScanCtrlF1},
    {"Hold/Unhold Capture File", ScanAltF1},
    {"Lock", ScanF5},
    {"TCLEAR", ScanF7},
    {"Clear Rx Window", ScanAltC},
    {"Clear Tx Window", ScanAltT},
    {"Clear Scroll Back Buffer", ScanCtrlPgUp},
    {"SETUP Screens", ScanAltS},
    {"Define Keyboard Macros", ScanAltM},
    {"Shell to DOS", ScanAltD},
    {"Call Editor", ScanAltE},
    {"Return to Previous Screen", 0},
};
constexpr MenuEntry TerminalMenu[] = {
    {"Open/Close Capture File", ScanF1}, {"Send A File", ScanShiftF1},
    {"View A File", ScanCtrlF1},         {"Hold/Unhold Capture File", ScanAltF1},
    {"Clear Rx Window", ScanAltC},       {"Define Keyboard Macros", ScanAltM},
    {"Send a BREAK", ScanAltB},          {"Return to Previous Screen", 0},
};
// The counts are pinned because ModeMenu copies the texts into an array of LongestMenu pointers
// without checking. A table that grows past 19 entries needs LongestMenu raised too, or the copy
// runs over the end.
static_assert(std::size(PacketMenu) == 19 && std::size(AmtorMenu) == 19);
static_assert(std::size(RttyMenu) == 15 && std::size(MorseMenu) == 14);
static_assert(std::size(TerminalMenu) == 8);

// The count travels with the pointer, which no longer knows the size of its table. Null entries
// mark a number without a menu, for which ModeMenu returns 0.
struct CommandMenuInfo {
  const char* title;
  const MenuEntry* entries;
  int count;
};

// By menu number: the five modes, none, the dumb terminal.
const CommandMenuInfo CommandMenus[] = {
    {" Packet Command Menu ", PacketMenu, static_cast<int>(std::size(PacketMenu))},
    {" AMTOR Command Menu ", AmtorMenu, static_cast<int>(std::size(AmtorMenu))},
    {" BAUDOT/ASCII Command Menu ", RttyMenu, static_cast<int>(std::size(RttyMenu))},
    {" BAUDOT/ASCII Command Menu ", RttyMenu, static_cast<int>(std::size(RttyMenu))},
    {" Morse Command Menu ", MorseMenu, static_cast<int>(std::size(MorseMenu))},
    {nullptr, nullptr, 0},
    {" Terminal Command Menu ", TerminalMenu, static_cast<int>(std::size(TerminalMenu))},
};
constexpr int LongestMenu = 19;

// The position of an item is its mode number: ChooseModeCommand stores the chosen index in
// CurrentMode as it is, and CommandMenus is indexed by the same numbers.
constexpr const char* ModeItems[] = {
    "PACKET Screen", "AMTOR Screen", "BAUDOT Screen",
    "ASCII Screen",  "MORSE Screen", "Previous Screen",
};
// Must stay the index of "Previous Screen" in ModeItems; it is handled as a way out and is not
// stored as a mode.
constexpr int PreviousScreen = 5;

// Stations Heard: the list window and the clickable parts of its footer.
constexpr int HeardTop = 1;
constexpr int HeardLeft = 20;
constexpr int HeardRows = 19;
constexpr int HeardWidth = 40;
constexpr int HeardLastEntry = 17;
constexpr int HeardFooterRow = HeardTop + HeardRows;

// Waits for Enter or Escape from the keyboard or from a click on the footer; true for Escape.
bool WaitHeardAnswer() {
  // Each turn looks at the keyboard first and then at the mouse. Keys other than Enter and Escape
  // are dropped.
  for (;;) {
    InputTurn turn = InputReadKey();
    if (turn.ascii == KeyEnter) return false;
    if (turn.ascii == KeyEsc) return true;
    InputReadMouse(nullptr, &turn);
    if (turn.buttons != 0) {
      if (turn.pressed == MouseButtonLeft && turn.row == HeardFooterRow) {
        // With the footer text starting at column 24, its 31 characters put " <RET> to exit " on
        // columns 24 to 38, the "--" on 39 and 40, and " ESC to clear " on 41 to 54. A change to
        // the text or to the window's place or width must be carried over to these numbers.
        if (turn.col >= 24 && turn.col <= 38) return false;
        if (turn.col >= 41 && turn.col <= 54) return true;
      }
      continue;
    }
    // Idles only when the turn brought no key, so waiting does not keep the processor busy while
    // waiting input is still taken at once.
    if (!InputKey(turn)) PcIdle(InputIdleMs);
  }
}

}  // namespace

// Shows the menu of the given mode and returns the scan code of the chosen line, or 0 for none. In
// the five modes the command has already been run on return; for the dumb terminal the caller gets
// only the code.
uint8_t ModeMenu(int mode) {
  if (mode < 0 || mode >= static_cast<int>(std::size(CommandMenus))) return 0;
  const CommandMenuInfo& info = CommandMenus[mode];
  if (info.entries == nullptr) return 0;
  int row = 0;
  int col = 0;
  VidGetCursor(&row, &col);

  const char* items[LongestMenu];
  for (int i = 0; i < info.count; ++i) items[i] = info.entries[i].text;
  int chosen = MenuSelect({.top = 2,
                           .left = 25,
                           .count = info.count,
                           .width = 28,
                           .items = items,
                           .text_attr = Colour(SlotSetupText),
                           .border_attr = Colour(SlotSetupBorder),
                           .bordered = true,
                           .title = info.title});
  // In the packet menu, for example, index 4 is "Connect" and gives ScanF3. A result outside the
  // table becomes 0, the same as the return line.
  uint8_t scan = chosen >= 0 && chosen < info.count ? info.entries[chosen].scan : 0;

  if (mode != MenuModeTerminal) {
    // No menu entry changes the transmit line; the command gets a line and cursor of its own.
    int private_row = row;
    int private_col = col;
    // A scratch line holding just its SOH, with the length at the first data position. It is
    // dropped after the command, so the line the operator is typing stays as it was.
    uint8_t line[TransmitLineSize] = {SOH};
    int length = TransmitFirstData;
    TerminalCommand(scan, &private_row, &private_col, &length, line);
  }
  VidSetCursor(row, col);
  return scan;
}

void ChooseModeCommand() {
  // The loop below overwrites CurrentMode with each screen tried, so the mode to go back to is
  // kept here.
  const int remembered = CurrentMode;
  int initial = CurrentMode;
  for (;;) {
    int chosen = MenuSelect({.top = 5,
                             .left = 27,
                             .count = static_cast<int>(std::size(ModeItems)),
                             .width = 25,
                             .items = ModeItems,
                             .text_attr = Colour(SlotSetupText),
                             .border_attr = Colour(SlotSetupBorder),
                             .bordered = true,
                             .initial = initial,
                             .title = " Choose a Mode "});
    // This way out comes before the mailbox check, so returning at once leaves an open mailbox
    // open.
    if (chosen == PreviousScreen) {
      CurrentMode = remembered;
      StatusSetup();
      break;
    }
    // The mailbox belongs to the packet screen: it is closed before the controller changes mode,
    // so the new mode's screen polls and refreshes as always.
    if (MailboxOpen && chosen != CurrentMode) MailBye();
    CurrentMode = chosen;
    if (StatusWindow != nullptr) WinClear(StatusWindow);
    // Zero ends the choice; otherwise the menu comes up again with the bar on the mode just tried.
    if (StatusSetup() == 0) break;
    initial = chosen;
  }
  ClockFields();
}

// Sends HB110 before the list is read and the HBAUD setting at the end. A new way out must still
// pass through that last command, or the controller keeps the 110.
void StationsHeardCommand() {
  SendCommandText("HB110");
  TextWindow* w = WinOpen(HeardTop, HeardLeft, HeardRows, HeardWidth, 1, Colour(SlotSetupBorder),
                          Colour(SlotSetupText));
  WinTitle(w, " Stations Heard ");
  WinFooter(w, " <RET> to exit -- ESC to clear ");
  // Asks for one entry per command, MH0 to MH17 at most, and stops at the first reply without
  // text. Each reply must be used before the next command, as RxFrame holds one frame.
  for (int n = 0; n <= HeardLastEntry; ++n) {
    char command[8];
    std::snprintf(command, sizeof command, "MH%d", n);
    SendCommandText(command);
    const int length = RxFrame.length < FrameDataSize ? RxFrame.length : FrameDataSize - 1;
    const char* data = reinterpret_cast<const char*>(RxFrame.data);
    const char* h = static_cast<const char*>(std::memchr(data, 'H', static_cast<size_t>(length)));
    if (h == nullptr) break;
    // The text starts behind the first H, that of the mnemonic: in "MHabc" the H is at 1, so start
    // is 2 and text_len 3. If the H is the last byte, the length is 0 and the list ends.
    const int start = static_cast<int>(h - data) + 1;
    const int text_len =
        static_cast<int>(strnlen(data + start, static_cast<size_t>(length - start)));
    if (text_len == 0) break;
    char shown[FrameDataSize + 3];
    // The precision bounds the copy because the text in the frame need not end in a zero byte.
    std::snprintf(shown, sizeof shown, "%.*s\r\n", text_len, data + start);
    WinPuts(w, shown);
  }
  bool clear = WaitHeardAnswer();
  if (clear) SendCommandText("MH&");
  WinClose(w);
  char command[16];
  std::snprintf(command, sizeof command, "HB%s", PacketValues[PlaceHBAUD]);
  SendCommandText(command);
}
