// Program start and end, headless: there is no terminal to take over, PcExit throws HeadlessExit
// so that a test can look at the exit code, and signals are raised by the test.

#include "pc/system.h"

#include "pc/headless/child.h"
#include "pc/headless/headless.h"
#include "pc/headless/internal.h"
#include "pc/headless/script.h"
#include "pc/serial.h"

static void (*TerminateHandler)(int) = nullptr;
static void (*SerialLostHandler)() = nullptr;
static int PendingSignal = 0;
static bool ScreenStarted = false;
static bool ShutdownStarted = false;
static bool EndRequested = false;

void SystemReset() {
  TerminateHandler = nullptr;
  PendingSignal = 0;
  ScreenStarted = false;
  ShutdownStarted = false;
  EndRequested = false;
  SerialLostHandler = nullptr;
}

static void CheckSerialLost() {
  if (SerialLostHandler == nullptr || ShutdownStarted || !PcSerialLost()) return;
  SerialLostHandler();
}

void SystemDeliverSignal() {
  if (PendingSignal == 0) {
    CheckSerialLost();
    return;
  }
  int signal_number = PendingSignal;
  PendingSignal = 0;
  if (ShutdownStarted) return;  // the end is under way already
  if (TerminateHandler) TerminateHandler(signal_number);
}

int PcScreenStart() {
  ScreenStarted = true;
  return 0;
}

void PcScreenStop() {
  ScreenStarted = false;
}

void PcOnTerminate(void (*handler)(int signal_number)) {
  TerminateHandler = handler;
}

void PcOnSerialLost(void (*handler)()) {
  SerialLostHandler = handler;
}

void PcShutdownStarted() {
  ShutdownStarted = true;
}

void PcExit(int code) {
  PcScreenStop();
  PcSerialClose();
  throw HeadlessExit{code};
}

bool PcEndRequested() {
  return EndRequested;
}

void HeadlessSignal(int signal_number) {
  PendingSignal = signal_number;
  EndRequested = true;
}

bool HeadlessScreenStarted() {
  return ScreenStarted;
}

void HeadlessReset() {
  ClockReset();
  ScriptReset();
  VideoReset();
  SystemReset();
  HeadlessSerialReset();
  ChildReset();
}
