#include "app/mainmenu.h"

#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "files/outside.h"
#include "link/start.h"
#include "setup/colours_menu.h"
#include "setup/filesmenu.h"
#include "setup/params_menu.h"
#include "setup/screens.h"
#include "terminal/dumb.h"
#include "terminal/leaving.h"
#include "terminal/outside_link.h"
#include "terminal/screen.h"
#include "terminal/signal.h"
#include "terminal/upload.h"
#include "ui/menu.h"
#include "ui/mouse.h"

namespace {

void ChangeParameters() {
  // A baud rate chosen there (the same one too) moves the controller and the port to it.
  if (ProgramParamMenu() != 0) LinkReinitialise();
}

void ShellToDos() {
  // The program's screen comes back as it was after the shell, banner included.
  WithCaptureSuspended(DosShell);
  CaptureNoticeBox();
}

void EditAnyFile() {
  ViewOrEditFile(OutsideEdit);
}

void CallEditor() {
  if (EditorCommand().empty()) return;
  WithCaptureSuspended(EditAnyFile);
  CaptureNoticeBox();
}

// The first rows are the terminal modes, ModePacket to ModeMorse: the row chosen is the mode the
// screen runs in.
constexpr MenuRow MainMenuRows[] = {
    {.label = "PACKET Screen", .action = TerminalScreen},
    {.label = "AMTOR Screen", .action = TerminalScreen},
    {.label = "BAUDOT Screen", .action = TerminalScreen},
    {.label = "ASCII Screen", .action = TerminalScreen},
    {.label = "MORSE Screen", .action = TerminalScreen},
    {.label = "SIGNAL Screen", .action = SignalAnalysis},
    {.label = "Dumb Terminal", .action = [] { DumbTerminal(); }},
    {.label = "FAX", .action = [] { RunLinkProgram(LinkProgramFax); }},
    {.label = "Setup Screens", .action = SetupScreens},
    {.label = "Change Colours", .action = ColoursMenu},
    {.label = "Files Menu", .action = FilesMenu},
    {.label = "VORLANE Parameters", .action = ChangeParameters},
    {.label = "Shell to DOS", .action = ShellToDos},
    {.label = "Call Editor", .action = CallEditor},
    {.label = "Exit Program"},
};
static_assert(std::size(MainMenuRows) == MainMenuCount);
constexpr auto MainMenuItems = MenuLabels(MainMenuRows);
constexpr int ExitEntry = MainMenuCount - 1;

}  // namespace

void MainMenu() {
  MouseShow();
  int chosen;
  do {
    int top = (ScreenRows - 10) / 2;
    if (top < 9) top = 9;
    chosen = MenuSelect({.top = top,
                         .left = 27,
                         .count = MainMenuCount,
                         .width = 25,
                         .items = MainMenuItems.data(),
                         .text_attr = Colour(SlotSetupText),
                         .border_attr = Colour(SlotSetupBorder),
                         .bordered = true,
                         .colour_samples = false,
                         .initial = CurrentMode,
                         .title = " Communications Menu "});
    CurrentMode = chosen;
    // Leaving while stations are connected asks first; staying shows the menu again.
    if (chosen >= ExitEntry && ExitConfirmed() == 0)
      chosen = ExitEntry - 1;
    else
      MenuRowRun(MainMenuRows, MainMenuCount, chosen);
  } while (chosen < ExitEntry);
}
