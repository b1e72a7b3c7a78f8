#include "terminal/outside_link.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/colours.h"
#include "config/settings.h"
#include "device/init.h"
#include "files/outside.h"
#include "link/frames.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/mouse.h"
#include "pc/process.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

struct LinkProgramInfo {
  const char* label;      // the program's role, for the boxes
  const char* menu_item;  // the Files Menu item that names it
};

const LinkProgramInfo LinkPrograms[] = {
    {"FAX", "FAX Program"},
    {"External Xfer", "External Xfer Program"},
};

// The error box, wide enough for its text and centred.
void LinkBox(const std::string& text) {
  // The two extra columns leave a margin: a text of 30 characters gets 32 columns, and one of 5
  // gets the minimum of 20.
  int width = std::min(static_cast<int>(text.size()) + 2, VideoColumns - 2);
  width = std::max(width, 20);
  const int left = (VideoColumns - width) / 2;
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2, left, 1, width,
         text.c_str(), " Error ");
}

// The controller out of host mode and the port closed, for the child to open.
void ReleaseLine() {
  while (FrameCount != 0) ReceiveHostFrame();
  // Leaving host mode needs the open port, so the close comes last.
  HostModeOff();
  Settle();
  PortClose();
}

// The port opened again and the controller back in host mode, as on leaving the dumb terminal.
void TakeLineBack() {
  TextWindow* box =
      WinOpen(ScreenRows / 2, 25, 1, 30, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinPuts(box, "     Re-initializing Link");
  WinTitle(box, " WAIT ");
  PortOpen(ProgramConfig.port_base);
  const int baud = ProgramConfig.baud_rate > 0 ? ProgramConfig.baud_rate : FallbackBaud;
  PortConfigure(UartClock / baud);
  while (RxGetByte() != -1) {
  }
  SendBreak();
  Settle();
  HostModeOn();
  SendHostSetup();
  WinClose(box);
  if (ProgramConfig.init_pk232 != 0) ControllerInit();
}

std::string ProgramName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Splits at blanks and tabs only, so quotes have no effect and a path with a blank in it becomes
// two arguments. The text "fax -v" gives three: fax, -v and the device.
std::vector<std::string> LinkProgramCommand(const char* setting, const char* device) {
  std::vector<std::string> command;
  const std::string text = setting;
  size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = text.find_first_of(" \t", at);
    command.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  // The device is added only after a program name, so a blank setting stays an empty list, which
  // RunLinkProgram reads as no program named.
  if (!command.empty()) command.push_back(device);
  return command;
}

int RunLinkProgram(int which) {
  const LinkProgramInfo& info = LinkPrograms[which == LinkProgramFax ? 0 : 1];
  const char* setting =
      which == LinkProgramFax ? ProgramConfig.fax_program : ProgramConfig.transfer_program;
  const std::string device = PortDevice();
  const std::vector<std::string> command = LinkProgramCommand(setting, device.c_str());
  if (command.empty()) {
    LinkBox(std::string("No ") + info.label + " Program: name one in the Files Menu, \"" +
            info.menu_item + "\"");
    return -1;
  }

  // A program that is not there is told at once; the controller keeps its host mode.
  if (PcFindProgram(command[0].c_str()).empty()) {
    LinkBox(ChildErrorText(PcChildNotFound, command[0]));
    return PcChildNotFound;
  }

  ReleaseLine();
  MouseHide();
  TextWindow* blank = WinOpen(0, 0, VidRows(), VideoColumns, 0, 0x07, 0x07);
  // The pointers lead into the strings of command, which must stay unchanged until the child has
  // ended. The null pointer closes the list.
  std::vector<const char*> argv;
  for (const std::string& arg : command) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  int exit_code = 0;
  const int result = PcRunChild(argv.data(), &exit_code);
  MouseInit(!VideoMonochrome());
  MouseShow();
  WinClose(blank);
  // Runs whatever the result was, because the line was given up even when the child could not be
  // started.
  TakeLineBack();

  // For this result exit_code holds the signal's number, not an exit status.
  if (result == PcChildCrashed) {
    char text[96];
    std::snprintf(text, sizeof text, "%.40s Was Stopped by Signal %d",
                  ProgramName(command[0]).c_str(), exit_code);
    LinkBox(text);
  } else if (result != PcChildDone) {
    LinkBox(ChildErrorText(result, command[0]));
  }
  return result;
}
