// vorlane: a host-mode terminal for the PK-232 multimode data controller.

#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "app/version.h"
#include "config/settings.h"
#include "link/serial.h"
#include "link/trace.h"
#include "pc/system.h"
#include "setup/config.h"
#include "setup/devicefile.h"
#include "sim/sim.h"

namespace {

constexpr const char* Usage =
    "usage: vorlane [-H] [-M | -N] [--device PATH] [--baud RATE] [--sim] [--trace FILE]\n"
    "               [PATH]\n"
    "\n"
    "  -H             43-line screen when the terminal has at least 43 rows\n"
    "  -M, -N         Save/Restore Mail on or off for this run\n"
    "  --device PATH  serial device of the PK-232 for this run, whatever device the\n"
    "                 settings hold (also the environment variable VORLANE_DEVICE); a lone\n"
    "                 PATH (/dev/ttyUSB0, ./pk232, tcp:HOST:PORT) says the same\n"
    "  --baud RATE    line rate to the PK-232 for this run, whatever the settings hold:\n"
    "                 1200, 2400, 4800 or 9600\n"
    "  --sim          run against the built-in simulated PK-232 instead of a serial port\n"
    "                 (not together with --device; it wins over VORLANE_DEVICE)\n"
    "  --trace FILE   append a line to FILE for every frame and every run of raw text\n"
    "                 that crosses the serial line\n"
    "  --help         this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit codes: 0 normal end; 2 a usage error in the command line, or standard input and\n"
    "output are not a terminal VORLANE can use; 3 the controller stopped answering, or the\n"
    "device could not be opened or went away; 255 out of memory for a window; 128+N ended\n"
    "by signal N.\n";

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl = ParseCommandLine(argc, argv, std::getenv("VORLANE_DEVICE"));
  if (cl.error[0] != '\0') {
    std::fprintf(stderr, "vorlane: %s (see vorlane --help)\n", cl.error);
    return 2;
  }
  if (cl.help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("vorlane %s\n", VORLANE_VERSION);
    return 0;
  }
  if (cl.trace[0] != '\0' && TraceOpen(cl.trace) != 0) {
    std::fprintf(stderr, "vorlane: cannot open trace file %s\n", cl.trace);
    return 2;
  }
  if (cl.sim) {
    if (SimStartOnPty(SimPowerOn, 0, cl.device, sizeof cl.device) != 0) {
      std::fprintf(stderr, "vorlane: cannot start the simulated PK-232\n");
      return 3;
    }
    // The controller's thread ends before the program does, whichever way out it takes.
    std::atexit(SimStopPty);
  }
  // The settings name the device, so they are read first; the device is then opened before the
  // screen is taken over, so that one that cannot be opened is reported in the user's terminal as
  // it stands, with nothing to dismiss. A first run has no settings yet: its device is opened
  // once the COM port list has been answered, unless the run names one.
  ApplyCommandLine(cl);
  int settings = ConfigRead();
  char error[400];
  if (DeviceFileRead(error, sizeof error) != 0) {
    std::fprintf(stderr, "vorlane: %s\n", error);
    return 3;
  }
  if (cl.baud != 0) ProgramConfig.baud_rate = cl.baud;
  if (settings == 0 || SerialDeviceOverride[0] != '\0') {
    if (PortOpenEarly(static_cast<uint16_t>(ProgramConfig.port_base), error, sizeof error) != 0) {
      std::fprintf(stderr, "vorlane: %s\n", error);
      return 3;
    }
  }
  if (PcScreenStart() != 0) {  // the reason is on standard error already
    PortClose();
    return 2;
  }
  RunProgram(cl, settings);
}
