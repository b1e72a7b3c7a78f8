#include "app/startup.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainmenu.h"
#include "config/colours.h"
#include "config/settings.h"
#include "device/params.h"
#include "files/help.h"
#include "link/frames.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/system.h"
#include "pc/video.h"
#include "setup/comport.h"
#include "setup/config.h"
#include "setup/startload.h"
#include "terminal/commands.h"
#include "terminal/mailsave.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr const char* StartupLine1 = "A Host Mode Program For The PK-232\r\n";
constexpr const char* StartupLine2 = "Packet - AMTOR - RTTY - Morse";
// The exit code of a program ended by an interrupt (SIGINT, 2): 128 + 2.
constexpr int InterruptExit = 130;

TextWindow* BannerWindow = nullptr;
bool PortIsOpen = false;
bool HostModeIsOn = false;

void CopyText(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from);
}

// Both lines are centred by their length with a line end (two bytes); the first carries its line
// end, the last goes without, since a line end on the box's last row would scroll the box.
void PutCentred(TextWindow* w, int row, const char* text) {
  int len = static_cast<int>(std::strlen(text));
  if (len < 2 || text[len - 1] != '\n') len += 2;
  int col = (w->width - len) / 2;
  WinGoto(w, row, col < 0 ? 0 : col);
  WinPuts(w, text);
}

// The start-up box with its prompt; a key dismisses it and does nothing else.
TextWindow* StartupBox() {
  TextWindow* box =
      WinOpen(ScreenRows / 2, 20, 2, 40, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  PutCentred(box, 0, StartupLine1);
  PutCentred(box, 1, StartupLine2);
  WinFooter(box, " Hit Any Key to Continue ");
  uint8_t scan = 0;
  KbdRead(&scan);
  WinClear(box);
  char lines[26];
  std::memset(lines, 0xCD, 25);
  lines[25] = '\0';
  WinFooter(box, lines);
  WinGoto(box, 0, 11);
  WinPuts(box, "Initializing link");
  return box;
}

// A signal ends the program with 128 + its number; 0 is the operator quitting where the program
// could not take the key (the terminal-size message).
// The rates the controller's host link runs at, as --baud names them; 0 for anything else.
int16_t BaudOption(const char* text) {
  static const char* const Rates[] = {"1200", "2400", "4800", "9600"};
  for (const char* rate : Rates) {
    if (std::strcmp(text, rate) == 0) return static_cast<int16_t>(std::atoi(rate));
  }
  return 0;
}

// The first fault of the command line, for its one-line message.
[[gnu::format(printf, 2, 3)]] void Refuse(CommandLine* cl, const char* format, ...) {
  if (cl->error[0] != '\0') return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(cl->error, sizeof cl->error, format, args);
  va_end(args);
}

void OnTerminate(int signal_number) {
  ShutDown(signal_number == 0 ? 0 : 128 + signal_number);
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, const char* env_device) {
  CommandLine cl;
  bool device_given = false;
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0 && arg[2] != '\0' && !only_words) {
      // The options of this platform: paths stay as typed.
      const char* value = std::strchr(arg, '=');
      size_t name_len = value ? static_cast<size_t>(value - arg) : std::strlen(arg);
      auto is = [&](const char* name) {
        return std::strlen(name) == name_len && std::strncmp(arg, name, name_len) == 0;
      };
      auto take_value = [&](char* to, size_t size) {
        if (value != nullptr) {
          CopyText(to, size, value + 1);
        } else if (i + 1 < argc) {
          CopyText(to, size, argv[++i]);
        } else {
          std::snprintf(cl.error, sizeof cl.error, "option %.*s needs a value",
                        static_cast<int>(name_len), arg);
        }
      };
      if (is("--device")) {
        if (device_given) Refuse(&cl, "--device: a second device; name one");
        take_value(cl.device, sizeof cl.device);
        device_given = true;
      } else if (is("--trace")) {
        take_value(cl.trace, sizeof cl.trace);
      } else if (is("--baud")) {
        char rate[16] = "";
        take_value(rate, sizeof rate);
        if (cl.error[0] == '\0') {
          cl.baud = BaudOption(rate);
          if (cl.baud == 0) {
            std::snprintf(cl.error, sizeof cl.error,
                          "--baud takes 1200, 2400, 4800 or 9600, not \"%.16s\"", rate);
          }
        }
      } else if (is("--sim") && value == nullptr) {
        cl.sim = true;
      } else if (is("--help") && value == nullptr) {
        cl.help = true;
      } else if (is("--version") && value == nullptr) {
        cl.version = true;
      } else {
        Refuse(&cl, "unknown option %.100s", arg);
      }
      continue;
    }
    if (arg[0] != '-' || only_words) {
      // A lone word is the device, as serial terminals take it: a path (/dev/ttyUSB0,
      // ./pk232) or a network server (tcp:HOST:PORT). Any other word is not understood.
      if (std::strchr(arg, '/') == nullptr && std::strncmp(arg, "tcp:", 4) != 0) {
        if (arg[0] == '\0') {
          Refuse(&cl, "an empty argument is not understood");
        } else {
          Refuse(&cl,
                 "\"%.100s\" is not understood: a device is named by its path, such as "
                 "/dev/%.60s",
                 arg, arg);
        }
      } else if (device_given) {
        Refuse(&cl, "\"%.100s\": a second device; name one", arg);
      } else {
        CopyText(cl.device, sizeof cl.device, arg);
        device_given = true;
      }
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      only_words = true;  // what follows is a device, even one whose name begins with '-'
      continue;
    }
    // The program's own switches: upper case, compared whole.
    char upper[8] = "";
    size_t n = std::strlen(arg);
    if (n < sizeof upper) {
      for (size_t k = 0; k <= n; ++k)
        upper[k] = static_cast<char>(std::toupper((unsigned char)arg[k]));
    }
    if (std::strcmp(upper, "-H") == 0) {
      cl.want_43 = true;
    } else if (std::strcmp(upper, "-M") == 0) {
      cl.mail_override = 1;
    } else if (std::strcmp(upper, "-N") == 0) {
      cl.mail_override = 0;
    } else {
      Refuse(&cl, "unknown option %.100s", arg);
    }
  }
  // Two controllers named on one command line: which one was meant is anybody's guess. The
  // environment only gives a default, which --sim overrides.
  if (cl.sim && device_given && cl.error[0] == '\0') {
    std::snprintf(cl.error, sizeof cl.error,
                  "--sim and --device (or a device path) each name the controller: give one of "
                  "them");
  }
  if (!device_given && !cl.sim && env_device != nullptr) {
    CopyText(cl.device, sizeof cl.device, env_device);
  }
  return cl;
}

void ApplyCommandLine(const CommandLine& command_line) {
  Want43Lines = command_line.want_43;
  MailOverride = command_line.mail_override;
  CopyText(SerialDeviceOverride, sizeof SerialDeviceOverride, command_line.device);
}

void RunProgram(const CommandLine& command_line, int settings) {
  ApplyCommandLine(command_line);

  PcOnTerminate(OnTerminate);
  PcOnSerialLost(LinkDeviceLost);

  // Screen, colours and mouse, first in 25 lines.
  bool monochrome = VideoMonochrome();
  ColourSchemeSelect(monochrome);
  ScreenInit(0x07, false);
  MouseInit(!monochrome);
  MouseShow();

  // The settings file; a first run asks for the COM port over the blank screen and writes it,
  // unless the operator leaves there.
  int config = settings == SettingsNotRead ? ConfigLoad() : ConfigStart(settings);
  if (config == ComPortLeft) ShutDown(0);
  if (config == ComPortInterrupted) ShutDown(InterruptExit);
  // The device the settings name: opened now unless it was opened before the screen was taken
  // over (a first run knows it only now), so that one that cannot be opened is reported before
  // the banner. The rate of the command line wins over the settings' for the run.
  if (command_line.baud != 0) ProgramConfig.baud_rate = command_line.baud;
  PortOpenAhead(static_cast<uint16_t>(ProgramConfig.port_base));
  WinCloseAll();
  Want43Lines = ScreenInit(0x07, Want43Lines);
  ScreenRows = Want43Lines ? 43 : 25;
  SetScreenGeometry();
  MouseInit(!monochrome);
  VidSetCursorShape(CursorUnderline);
  MouseShow();

  LoadHelpIndex();
  BannerWindow = DrawBanner();
  TextWindow* box = StartupBox();

  ControllerStart();
  PortIsOpen = true;
  DelayMs(100);
  Settle();
  if (!FoundInHostMode) HostModeOn();
  HostModeIsOn = true;
  if (ProgramConfig.save_restore_mail != 0) MailRestore();
  SetControllerClock();
  SendHostSetup();
  WinClose(box);

  // The parameter defaults and their download, the macros; the Morse speed prompt offers MSPEED.
  StartupLoad();
  std::snprintf(MorseSpeedText, sizeof MorseSpeedText, "%.3s", HfValues[PlaceMSPEED]);
  ScrollBackAllocate(ProgramConfig.scroll_back_size);

  MainMenu();
  ShutDown(0);
}

void ShutDown(int exit_code) {
  static bool shutting_down = false;
  if (shutting_down) PcExit(exit_code);
  shutting_down = true;
  PcShutdownStarted();  // a repeated signal no longer cuts it short

  ScrollBackRelease();
  // Not after a lost link (exit 3): the controller would not answer. What the save has to say
  // is a box for the operator who chose to leave; after a signal, with the terminal gone, or
  // from a controller that fell silent, it is written once the terminal is given back.
  MailNotice notice;
  if (ProgramConfig.save_restore_mail != 0 && HostModeIsOn && exit_code != 3) {
    const int saved = MailSave(&notice);
    if (!notice.text.empty() && exit_code == 0 && saved != MailSilent && !PcEndRequested()) {
      MailNoticeBox(notice);
      if (!PcEndRequested()) notice = MailNotice{};  // read by the operator
    }
  }
  if (BannerWindow != nullptr) {
    WinClose(BannerWindow);
    BannerWindow = nullptr;
  }
  if (HostModeIsOn) HostModeOff();
  if (PortIsOpen) PortClose();
  uint16_t bx = 0, cx = 0, dx = 0;
  MouseCall(MouseReset, &bx, &cx, &dx);
  MouseCall(MouseHidePointer, &bx, &cx, &dx);
  WinCloseAll();
  PcScreenStop();
  if (!notice.text.empty()) {
    std::string title = notice.title;
    while (!title.empty() && title.front() == ' ') title.erase(0, 1);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    std::fprintf(stderr, "vorlane: %s: %s\n", title.c_str(), notice.text.c_str());
  }
  PcExit(exit_code);
}
