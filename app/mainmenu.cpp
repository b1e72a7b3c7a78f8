#include "app/mainmenu.h"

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

const char* const MainMenuItems[MainMenuCount] = {
    "PACKET Screen", "AMTOR Screen",       "BAUDOT Screen", "ASCII Screen",  "MORSE Screen",
    "SIGNAL Screen", "Dumb Terminal",      "FAX",           "Setup Screens", "Change Colours",
    "Files Menu",    "VORLANE Parameters", "Shell to DOS",  "Call Editor",   "Exit Program",
};

namespace {

constexpr int ExitEntry = 14;

constexpr int SignalEntry = 5;
constexpr int DumbTerminalEntry = 6;
constexpr int FaxEntry = 7;
constexpr int SetupEntry = 8;
constexpr int ColoursEntry = 9;
constexpr int FilesEntry = 10;
constexpr int ParametersEntry = 11;
constexpr int ShellEntry = 12;
constexpr int EditorEntry = 13;

void EditAnyFile() {
  ViewOrEditFile(OutsideEdit);
}

// Runs the screen or program of a main-menu entry and returns when it is left; the editor's
// entry does nothing while the settings name no editor.
void CarryOut(int entry) {
  if (entry <= ModeMorse) {
    TerminalScreen();
  } else if (entry == SignalEntry) {
    SignalAnalysis();
  } else if (entry == DumbTerminalEntry) {
    DumbTerminal();
  } else if (entry == FaxEntry) {
    RunLinkProgram(LinkProgramFax);
  } else if (entry == SetupEntry) {
    SetupScreens();
  } else if (entry == ParametersEntry) {
    // A baud rate chosen there (the same one too) moves the controller and the port to it.
    if (ProgramParamMenu() != 0) LinkReinitialise();
  } else if (entry == ShellEntry) {
    // The program's screen comes back as it was after the shell, banner included.
    WithCaptureSuspended(DosShell);
    CaptureNoticeBox();
  } else if (entry == EditorEntry && !EditorCommand().empty()) {
    WithCaptureSuspended(EditAnyFile);
    CaptureNoticeBox();
  } else if (entry == ColoursEntry) {
    ColoursMenu();
  } else if (entry == FilesEntry) {
    FilesMenu();
  }
}

}  // namespace

void MainMenu() {
  MouseShow();
  int chosen;
  do {
    int top = (ScreenRows - 10) / 2;
    if (top < 9) top = 9;
    MenuSpec menu;
    menu.top = top;
    menu.left = 27;
    menu.count = MainMenuCount;
    menu.width = 25;
    menu.items = MainMenuItems;
    menu.text_attr = Colour(SlotSetupText);
    menu.border_attr = Colour(SlotSetupBorder);
    menu.bordered = true;
    menu.colour_samples = false;
    menu.initial = CurrentMode;
    menu.title = " Communications Menu ";
    chosen = MenuSelect(menu);
    CurrentMode = chosen;
    // Leaving while stations are connected asks first; staying shows the menu again.
    if (chosen >= ExitEntry && ExitConfirmed() == 0)
      chosen = ExitEntry - 1;
    else
      CarryOut(chosen);
  } while (chosen < ExitEntry);
}
