#include "files/outside.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/colours.h"
#include "config/settings.h"
#include "files/tickpoll.h"
#include "files/viewer.h"
#include "link/frames.h"
#include "pc/mouse.h"
#include "pc/process.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/lineedit.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

char LastViewName[PathNameSize] = "";
char LastEditName[PathNameSize] = "";

namespace {

constexpr int NameMax = PathNameMax;
constexpr int NameRows = 2;
constexpr int NameWidth = 66;
// Index of "File" in FileItems. Lower items index FileNames directly, so the first seven entries
// of both tables must stay in the same order; item 8 matches neither case and opens nothing.
constexpr int ItemTyped = 7;

const char* const FileItems[] = {
    "Message File 1", "Message File 2", "Message File 3", "Message File 4", "Message File 5",
    "Note File 1",    "Note File 2",    "File",           "Previous Menu",
};
const char* const FileNames[] = {"PKMES.1", "PKMES.2",  "PKMES.3", "PKMES.4",
                                 "PKMES.5", "PKNOTE.1", "PKNOTE.2"};

bool PollsFromHere() {
  return CurrentMode >= 0 && CurrentMode <= 4;
}

void PollerOn() {
  TickPoll.busy = 0;
  TickPollInstall(TickPollThreshold);
}

void PollerOff() {
  TickPoll.busy = 1;
  TickPollRemove();
}

// The error box of a child in the place and size given. A text that does not fit (one as wide as
// a box of one row would end the row and scroll away) widens the box to a blank either side, as
// far as the screen goes, beyond which the text is cut; the box moves left where it would leave
// the screen.
void ChildErrorBox(const std::string& text, int top, int left, int height, int width) {
  std::string shown = text;
  const int length = static_cast<int>(shown.size());
  const bool fits = length < width || (length == width && height > 1);
  if (!fits) {
    width = std::min(length + 2, VideoColumns - 2);
    if (length + 2 > width) shown.resize(static_cast<size_t>(width - 2));
    left = std::min(left, VideoColumns - 1 - width);
  }
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), top, left, height, width, shown.c_str(),
         " Error ");
}

// The screen saved and blank while the child has the terminal; afterwards the mouse as at
// start-up and the program's screen back. *signal_number gets the signal that ended a child
// that crashed.
int RunChild(const std::vector<std::string>& args, int* signal_number) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  int exit_code = 0;
  int result =
      args.empty() || args[0].empty() ? PcChildNotFound : PcRunChild(argv.data(), &exit_code);
  *signal_number = result == PcChildCrashed ? exit_code : 0;
  MouseInit(!VideoMonochrome());
  MouseShow();
  return result;
}

std::string JoinCommand(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& part : command) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

void RunEditor(const char* file) {
  std::vector<std::string> command = EditorCommand();
  std::vector<std::string> args = command;
  if (file[0] != '\0') args.push_back(file);
  MouseHide();
  TextWindow* blank = WinOpen(0, 0, VidRows(), VideoColumns, 0, 0x07, 0x07);
  int signal_number = 0;
  int result = RunChild(args, &signal_number);
  WinClose(blank);
  if (result != PcChildDone)
    ChildErrorBox(ChildErrorText(result, JoinCommand(command), signal_number), VidRows() / 2, 40, 1,
                  20);
}

// Asks for a file name in the wide box; returns false on Esc. An empty answer keeps last.
bool AskName(int what, char* last) {
  // Two rows, and more for as long a name as a path may be (the field never reaches the last cell).
  const int rows = std::max(NameRows, NameMax / NameWidth + 1);
  TextWindow* w =
      WinOpen(9, 6, rows, NameWidth, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(w, what == OutsideView ? " Enter File to View " : " Enter File to Edit ");
  char text[NameMax + 2];
  std::snprintf(text, sizeof text, "%s", last);
  WinGoto(w, 0, 0);
  const LineEditResult result = LineEdit(w, text, NameMax);
  WinClose(w);
  if (result == LineEditCancelled) return false;
  if (text[0] != '\0') std::snprintf(last, NameMax + 1, "%.*s", NameMax, text);
  return true;
}

}  // namespace

std::vector<std::string> EditorCommand() {
  std::string text = ProgramConfig.editor;
  const char* sources[] = {std::getenv("VISUAL"), std::getenv("EDITOR")};
  // The first non-blank text wins: the configured editor, then VISUAL, then EDITOR.
  for (const char* source : sources) {
    if (text.find_first_not_of(" \t") != std::string::npos) break;
    text = source != nullptr ? source : "";
  }
  std::vector<std::string> command;
  size_t at = 0;
  // Splits at blanks without any quoting: "vi -R" becomes "vi" and "-R". After the last word at is
  // npos, which ends the loop.
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = text.find_first_of(" \t", at);
    command.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  if (command.empty()) {
    for (const char* common : {"nano", "vi"}) {
      if (!PcFindProgram(common).empty()) return {common};
    }
  }
  return command;
}

std::string ChildErrorText(int result, const std::string& command, int signal_number) {
  std::string program = command.substr(0, command.find(' '));
  size_t slash = program.find_last_of("/\\");
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  switch (result) {
    case PcChildCrashed:
      return name + " Was Stopped by Signal " + std::to_string(signal_number);
    case PcChildNotFound:
      return "File " + name + " Not Found";
    case PcChildArgumentsTooLong:
      return "argument list exceeds 128 btyes";
    case PcChildNotExecutable:
      return "File is not an Executable File";
    case PcChildNoMemory:
      return "Not Enough Memory to Execute " + name;
    default:
      return command;
  }
}

void ViewOrEditFile(int what) {
  bool polling = PollsFromHere();
  if (polling) PollerOn();
  int item = MenuSelect(
      {.top = 9,
       .left = 28,
       .count = 9,
       .width = 24,
       .items = FileItems,
       .text_attr = Colour(SlotSetupText),
       .border_attr = Colour(SlotSetupBorder),
       .bordered = true,
       .initial = 0,
       .title = what == OutsideView ? " Specify File to View " : " Specify File to Edit "});

  char* last = what == OutsideView ? LastViewName : LastEditName;
  const char* file = nullptr;
  std::string fixed;
  if (item < ItemTyped) {
    fixed = PcStationFile(FileNames[item]);  // a copy from a FAT disk may be in lower case
    file = fixed.c_str();
  } else if (item == ItemTyped && AskName(what, last)) {
    file = last;
  }
  if (file != nullptr && what == OutsideView) {
    int result = ViewFile(file);
    const char* message = result == ViewCannotOpen ? "Can't Find File"
                          : result == ViewNoMemory ? "Not Enough Memory"
                                                   : nullptr;
    if (message != nullptr)
      MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2, 36, 1, 22, message,
             " Error ");
  } else if (file != nullptr) {
    RunEditor(file);
  }
  DelayMs(5);
  if (polling) PollerOff();
}

void DosShell() {
  TextWindow* blank = WinOpen(0, 0, VidRows(), VideoColumns, 0, 0x07, 0x07);
  bool polling = PollsFromHere();
  if (polling) PollerOn();
  MouseCall(MouseReset, nullptr, nullptr, nullptr);
  const char* shell = std::getenv("SHELL");
  const std::string program = shell != nullptr && shell[0] != '\0' ? shell : "/bin/sh";
  int signal_number = 0;
  int result = RunChild({program}, &signal_number);
  WinClose(blank);
  // A shell that ran says nothing about how its last command went; one that could not be started
  // is reported, and one that a signal ended says so.
  if (result == PcChildCrashed)
    ChildErrorBox(ChildErrorText(result, program, signal_number), 10, 30, 2, 25);
  else if (result != PcChildDone)
    ChildErrorBox("Can't Execute COMMAND.COM", 10, 30, 2, 25);
  if (polling) PollerOff();
}

void OutsideReset() {
  LastViewName[0] = '\0';
  LastEditName[0] = '\0';
}
