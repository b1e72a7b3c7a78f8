// Program start and end on Linux: the terminal taken over and given back, and SIGTERM, SIGHUP and
// SIGINT turned into a call of the program's terminate handler from its own flow.

#include "pc/system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/serial.h"

static volatile std::sig_atomic_t PendingSignal = 0;
static void (*TerminateHandler)(int) = nullptr;
static bool HandlerCalled = false;
static bool SignalsCaught = false;
static bool ExitHookSet = false;

static void OnSignal(int signal_number) {
  PendingSignal = signal_number;
  PcWake();
}

static void CatchSignals() {
  if (SignalsCaught) return;
  SignalsCaught = true;
  WakeReadFd();  // the pipe must exist before a handler can write to it
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal_number, &action, nullptr);
}

static void StopScreenAtExit() {
  PcScreenStop();
}

void SystemCheckTerminate() {
  int signal_number = PendingSignal;
  if (signal_number == 0) return;
  PendingSignal = 0;
  if (TerminateHandler != nullptr && !HandlerCalled) {
    HandlerCalled = true;
    TerminateHandler(signal_number);
    return;
  }
  PcExit(128 + signal_number);  // no handler, or asked again while shutting down
}

bool SystemTerminating() {
  return HandlerCalled;
}

void SystemTerminalLost() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  if (PendingSignal == 0) PendingSignal = SIGHUP;
}

int PcScreenStart() {
  CatchSignals();
  if (!ExitHookSet) {
    ExitHookSet = true;
    std::atexit(StopScreenAtExit);  // whoever ends the program, the terminal comes back
  }
  char error[160];
  if (TermStart(error, sizeof error) != 0) {
    std::fprintf(stderr, "vorlane: %s\n", error);
    return -1;
  }
  ScreenInvalidate();
  return 0;
}

void PcScreenStop() {
  TermStop();
}

void PcOnTerminate(void (*handler)(int signal_number)) {
  CatchSignals();
  TerminateHandler = handler;
}

void PcExit(int code) {
  PcScreenStop();
  PcSerialClose();
  std::fflush(stdout);
  std::exit(code);
}
