// Program start and end on Linux: the terminal taken over and given back, every signal that ends
// a program turned into a call of the program's terminate handler from its own flow, the crash
// signals answered by giving the terminal back before the program dies, and a stop from the shell
// (SIGTSTP) giving the terminal back until the program is continued, when it takes the terminal
// again and paints the whole page.

#include "pc/system.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/serial.h"

// A second SIGINT ends a shut-down in progress, unless it follows the first this closely: then it
// is the same interrupt delivered twice (a key held, two kills in a row), not the operator
// insisting.
static constexpr uint32_t SecondInterruptGraceMs = 1000;

// The signals whose default is to end the program; each runs the orderly shut-down.
static constexpr int EndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE,
    SIGPOLL, SIGPROF, SIGPWR,  SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
};
// The signals of a fault in the program itself: the terminal is given back at once, with
// async-signal-safe calls only, and the program dies by the signal.
static constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Written by the signal handler, read by the program's flow.
static volatile std::sig_atomic_t FirstSignal = 0;    // the signal that asked for the end
static std::atomic<long> FirstSignalMs{0};            // when it came (monotonic, ms)
static volatile std::sig_atomic_t LateInterrupt = 0;  // a SIGINT after the grace
static volatile std::sig_atomic_t StopAsked = 0;      // SIGTSTP: stop once the terminal is back
static volatile std::sig_atomic_t Continued = 0;      // SIGCONT: take the terminal again
static_assert(std::atomic<long>::is_always_lock_free, "used from a signal handler");

static void (*TerminateHandler)(int) = nullptr;
static void (*SerialLostHandler)() = nullptr;
static bool HandlerCalled = false;
static bool ShutdownStarted = false;
static bool SignalsCaught = false;
static bool ExitHookSet = false;

static struct sigaction PreviousCrashAction[65];
alignas(16) static char CrashStack[64 * 1024];

// Milliseconds of the monotonic clock; async-signal-safe.
static long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void OnSignal(int signal_number) {
  long now = MonotonicMs();
  if (FirstSignal == 0) {
    FirstSignalMs.store(now);
    FirstSignal = signal_number;
  } else if (signal_number == SIGINT &&
             now - FirstSignalMs.load() >= static_cast<long>(SecondInterruptGraceMs)) {
    LateInterrupt = 1;
  }
  PcWake();
}

static void OnStopOrContinue(int signal_number) {
  if (signal_number == SIGTSTP) {
    StopAsked = 1;
  } else {
    Continued = 1;
  }
  PcWake();
}

static void OnCrash(int signal_number, siginfo_t* info, void* context) {
  TermEmergencyRestore();
  const struct sigaction& previous = PreviousCrashAction[signal_number];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);  // a sanitizer's report, say
  } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
             previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal_number);
  }
  // Dies by the same signal: the default comes back and the signal is raised again; it is
  // delivered as this handler returns (a fault also recurs at the faulting instruction).
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

static void CatchSignals() {
  if (SignalsCaught) return;
  SignalsCaught = true;
  WakeReadFd();  // the pipe must exist before a handler can write to it
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : EndingSignals) sigaction(signal_number, &action, nullptr);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaction(signal_number, &action, nullptr);
  }
  // Caught before the terminal is taken over, so that curses leaves them to us: its own stop
  // would bring back only what it drew itself, and the page is painted past it.
  struct sigaction stop = action;
  stop.sa_handler = OnStopOrContinue;
  sigaction(SIGTSTP, &stop, nullptr);
  sigaction(SIGCONT, &stop, nullptr);

  // A stack of its own, so that a crash from a stack overflow can still give the terminal back.
  stack_t stack = {};
  stack.ss_sp = CrashStack;
  stack.ss_size = sizeof CrashStack;
  sigaltstack(&stack, nullptr);
  struct sigaction crash = {};
  crash.sa_sigaction = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int signal_number : CrashSignals) {
    sigaction(signal_number, &crash, &PreviousCrashAction[signal_number]);
  }
}

// Once the end has begun the terminal may be gone: writing to it must neither stop the program
// (SIGTTOU, SIGTTIN) nor end it (SIGPIPE, which the handler now only notes).
static void ShutdownSignals() {
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
}

static void StopScreenAtExit() {
  PcScreenStop();
}

// The serial device went away: the program's handler runs, unless the program is ending anyway.
static void CheckSerialLost() {
  if (SerialLostHandler == nullptr || SystemTerminating() || !PcSerialLost()) return;
  SerialLostHandler();
}

// Stops the program as SIGTSTP would, with the terminal given back meanwhile; returns once it has
// been continued, the terminal taken again.
static void StopHere() {
  bool screen = TermActive();
  if (screen) PcScreenStop();
  std::fflush(stdout);
  struct sigaction ours = {};
  struct sigaction stop_now = {};
  stop_now.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop_now, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  // The whole process stops here (unless its process group has no shell to continue it, where
  // the kernel drops the signal) and goes on when continued.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  if (screen) PcScreenStart();
}

void SystemCheckStop() {
  if (StopAsked == 0) return;
  StopAsked = 0;
  if (SystemTerminating() || FirstSignal != 0) return;  // ending anyway: nothing to come back to
  StopHere();
  Continued = 0;  // the continue that ended the stop is served
}

// Continued after a stop that was not ours (SIGSTOP): the terminal may show anything now (the
// shell's lines) and be in the shell's modes, so it is taken again and the whole page painted.
static void CheckContinued() {
  if (Continued == 0) return;
  Continued = 0;
  if (SystemTerminating() || FirstSignal != 0 || !TermActive()) return;
  PcScreenStop();
  PcScreenStart();
}

void SystemCheckTerminate() {
  CheckContinued();
  int signal_number = FirstSignal;
  if (signal_number == 0) {
    CheckSerialLost();
    return;
  }
  if (ShutdownStarted || HandlerCalled) {
    // Only the operator's second interrupt cuts a shut-down short; hang-ups and the rest repeat
    // what was asked already.
    if (LateInterrupt != 0) PcExit(128 + SIGINT);
    return;
  }
  HandlerCalled = true;
  ShutdownSignals();
  if (TerminateHandler != nullptr) {
    TerminateHandler(signal_number);
    return;
  }
  PcExit(128 + signal_number);
}

bool SystemTerminating() {
  return HandlerCalled || ShutdownStarted;
}

void SystemTerminalLost() {
  if (FirstSignal == 0) {
    FirstSignalMs.store(MonotonicMs());
    FirstSignal = SIGHUP;
  }
}

bool PcEndRequested() {
  return FirstSignal != 0;
}

void SystemRequestQuit() {
  if (ShutdownStarted || HandlerCalled) return;
  HandlerCalled = true;
  if (TerminateHandler != nullptr) {
    TerminateHandler(0);
    return;
  }
  PcExit(0);
}

int PcScreenStart() {
  CatchSignals();
  if (!ExitHookSet) {
    ExitHookSet = true;
    std::atexit(StopScreenAtExit);  // whoever ends the program, the terminal comes back
  }
  char error[200];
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

void PcOnSerialLost(void (*handler)()) {
  SerialLostHandler = handler;
}

void PcShutdownStarted() {
  if (ShutdownStarted) return;
  ShutdownStarted = true;
  ShutdownSignals();
}

void PcExit(int code) {
  ShutdownSignals();
  PcScreenStop();
  PcSerialClose();
  std::fflush(stdout);
  std::exit(code);
}
