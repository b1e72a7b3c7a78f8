#pragma once
// The program's start and end: the command line, the screen and mouse set-up, the banner and the
// start-up box, bringing the controller up and into host mode, and the orderly shut-down that every
// way out of the program (the main menu's "Exit Program", a signal from outside) goes through.

#include <cstdint>

// What the command line asked for beyond the settings of the run.
struct CommandLine {
  bool want_43 = false;        // -H
  int16_t mail_override = -1;  // -M 1, -N 0
  char device[256] = "";       // --device PATH (or VORLANE_DEVICE)
  char trace[256] = "";        // --trace FILE
  int16_t baud = 0;            // --baud RATE: the line rate for this run; 0 for the settings'
  bool sim = false;            // --sim
  bool help = false;           // --help
  bool version = false;        // --version
  char error[160] = "";        // a bad option, for the message
};

// Reads the arguments after the program name. Each short argument is compared, upper-cased,
// whole with "-H", "-M" and "-N"; other short arguments are ignored; a later -M or -N wins.
// env_device is VORLANE_DEVICE (or nullptr); --device and --sim win over it. --sim together with
// --device is an error.
CommandLine ParseCommandLine(int argc, char** argv, const char* env_device);

// Takes the command line's requests over into the program's state (43 lines, the mail override,
// the device). RunProgram does so itself; the entry does it first to open the device early.
void ApplyCommandLine(const CommandLine& command_line);

// The whole run: start-up, the main menu, shut-down. Returns only through PcExit. settings is
// ConfigRead's result where the entry has read the settings and the device file already, else
// SettingsNotRead (they are then read here).
constexpr int SettingsNotRead = -100;
[[noreturn]] void RunProgram(const CommandLine& command_line, int settings = SettingsNotRead);

// The banner window: the program's name in block letters and a line under them, drawn line by
// line. Opens a new window and leaves it open; returns it.
struct TextWindow;
TextWindow* DrawBanner();

// The orderly shut-down: controller out of host mode, port closed, mouse reset, every window
// closed (which gives the screen back), then the exit with exit_code.
[[noreturn]] void ShutDown(int exit_code);
