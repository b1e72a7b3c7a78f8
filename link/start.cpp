#include "link/start.h"

#include <cstdio>
#include <ctime>

#include "config/colours.h"
#include "config/settings.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/serial.h"
#include "ui/window.h"

bool FoundInHostMode = false;

// The controller speaks host mode now, as far as the program made it: on from HostModeOn or a
// start that found it so, off again from HostModeOff or a fresh start.
static bool HostModeActive = false;

// How long a device that went away is waited for: as long as a command's retries last. Between
// two attempts to open it the program idles.
constexpr uint32_t ReturnWaitMs = 750 * 12;
constexpr uint32_t ReopenGapMs = 250;
constexpr uint32_t ReopenSettleMs = 100;

// A controller whose line came back is asked first whether it kept its host mode: HP Y as a
// frame, this many times, each answer waited for this long.
constexpr int RefindTries = 3;
constexpr uint32_t RefindWaitMs = 750;

constexpr int DetectAttempts = 9;        // "*" bytes sent before the silence check
constexpr int DetectEmptyReads = 15;     // empty reads that end one attempt
constexpr uint32_t DetectReadMs = 1000;  // one attempt reads no longer, whatever arrives
constexpr int HostModeAttemptLimit = 5;

static const uint8_t HostPollingOn[] = {SOH, 'O', 'H', 'P', 'Y', ETB};
static const uint8_t HostModeOffFrame[] = {SOH, SOH, 'O', 'H', 'O', 'N', ETB};
static const char HostModeOnText[] = "\x11\x18\x03HOST ON\r";
static const char RestartFrameText[] = "\x01ORT\x17";
static const char CancelLineText[] = "\x18";  // CAN: the controller drops the line typed so far

// The seven fixed options of a fresh host-mode session, in the order they are sent.
static const char* const HostSetupCommands[] = {
    "XWN", "AIY", "AA0", "ST$00", "XN$00", "XF$00", "SO$00",
};

// The last byte the detection read during this start; -1 for none.
static int LastDetectByte = -1;

static int BaudDivisor() {
  int baud = ProgramConfig.baud_rate > 0 ? ProgramConfig.baud_rate : FallbackBaud;
  return UartClock / baud;
}

// The controller's command mode gets 8-bit words, no parity and a restart. Its line is cleared
// first: the "*" it echoed is still on it, and "*AW 8" would be refused.
static void CommandModeSettings() {
  DelayMs(30);
  Settle();
  SendRawText(CancelLineText);
  DelayMs(5);
  Settle();
  SendRawText("AW 8\r");
  DelayMs(5);
  Settle();
  SendRawText("PAR 0\r");
  DelayMs(5);
  Settle();
  SendRawText("RESTART\r");
  DelayMs(50);
  Settle();
}

// Reads what came back after one "*". Returns true when the controller answered as in command
// mode: "P" starts its sign-on text, "*" is its echo.
static bool DetectAnswer() {
  uint32_t start = PcMillis();
  uint32_t idled = start;
  int empty_reads = 0;
  while (empty_reads < DetectEmptyReads && PcMillis() - start < DetectReadMs) {
    int byte = RxGetByte();
    if (byte == -1 || byte == 0xFF) {
      ++empty_reads;
      PcIdle(1);
      idled = PcMillis();
      continue;
    }
    IdleIfBusy(&idled);
    LastDetectByte = byte;
    if (byte == 'P' || byte == '*') return true;
  }
  return false;
}

// True when the controller answers HP Y in host mode: a reply frame (control byte 0x4F) with "HP"
// and a status byte. Noise on the line is no answer, and neither is a command-mode controller
// echoing the frame's bytes as text ("HPY" in place of the status). Each try begins with an extra
// SOH, so that the controller starts the block afresh whatever the noise left in its receiver.
static bool AnswersInHostMode() {
  for (int attempt = 0; attempt < RefindTries; ++attempt) {
    TxPutByte(SOH);
    SendHostFrame(HostPollingOn);
    uint32_t start = PcMillis();
    for (uint32_t passed; (passed = PcMillis() - start) < RefindWaitMs;) {
      WaitForFrame(RefindWaitMs - passed);
      if (FrameCount.load() == 0) continue;
      ReceiveHostFrame();
      if (RxFrame.control == 'O' && RxFrame.length == 3 && RxFrame.data[0] == 'H' &&
          RxFrame.data[1] == 'P' && RxFrame.data[2] < 22) {
        return true;
      }
    }
  }
  return false;
}

void ControllerStart(bool may_be_in_host_mode) {
  PortOpen(ProgramConfig.port_base);
  PortConfigure(BaudDivisor());
  HostModeActive = false;
  while (RxGetByte() != -1) {
  }
  if (may_be_in_host_mode) {
    if (AnswersInHostMode()) {
      FoundInHostMode = true;
      HostModeActive = true;
      return;
    }
    while (FrameCount.load() != 0) ReceiveHostFrame();
    while (RxGetByte() != -1) {
    }
  }

  LastDetectByte = -1;
  bool command_mode = false;
  for (int attempt = 0; attempt < DetectAttempts && !command_mode; ++attempt) {
    if (LastDetectByte == 'P') {
      command_mode = true;
      break;
    }
    TxPutByte('*');
    DelayMs(150);
    if (attempt == DetectAttempts - 1) break;
    command_mode = DetectAnswer();
  }

  if (!command_mode) {
    TxPutByte('\r');
    DelayMs(20);
    if (RxGetByte() == -1) {
      SendCommand(HostPollingOn);
      FoundInHostMode = true;
      HostModeActive = true;
      return;
    }
  }
  CommandModeSettings();
}

void HostModeOn() {
  int attempts = 0;
  for (;;) {
    SendRawText(HostModeOnText);
    DelayMs(10);
    Settle();
    TxPutByte('\r');
    DelayMs(10);
    int byte = RxGetByte();
    if (attempts > HostModeAttemptLimit) LinkAbort();
    ++attempts;
    if (byte == -1) break;  // no echo: the controller has left its command mode
  }
  SendCommand(HostPollingOn);
  HostModeActive = true;
}

void HostModeOff() {
  ReceiveHostFrame();
  SendHostFrame(HostModeOffFrame);
  DelayMs(25);
  HostModeActive = false;
}

// True while LinkDeviceLost waits for the device; a loss noticed meanwhile is that same loss.
static bool WaitingForDevice = false;
// True from a loss until the controller has been found again, with the time the loss began: a
// device that goes again meanwhile (a server that takes the connection and drops it at once)
// is waited for within the same window, and the controller is then looked for afresh.
static bool Recovering = false;
static uint32_t LossStartMs = 0;
static bool LostAgain = false;

void LinkDeviceLost() {
  if (WaitingForDevice) return;
  WaitingForDevice = true;
  const bool again = Recovering;
  if (!Recovering) {
    Recovering = true;
    LossStartMs = PcMillis();
  }
  TextWindow* box =
      WinOpen(ScreenRows / 2, 20, 1, 40, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinPuts(box, PortIsNetwork() ? "  The server went away: waiting for it"
                               : "  The device went away: waiting for it");
  WinTitle(box, " WAIT ");
  char error[320];
  for (;;) {
    // A device on its way out (a pseudo-terminal whose other end has closed) may open still,
    // and fails at its first read: it counts as back once it has stayed for a moment.
    if (PortReopen(error, sizeof error) == 0) {
      DelayMs(ReopenSettleMs);
      // Back, unless it keeps going again: a device that cannot stay until the controller is
      // found is not back.
      if (!PcSerialLost() && !(again && PcMillis() - LossStartMs >= ReturnWaitMs)) break;
    }
    uint32_t waited = PcMillis() - LossStartMs;
    if (waited >= ReturnWaitMs) PortGone(waited);
    PcIdle(ReopenGapMs);
  }
  WaitingForDevice = false;
  if (again) {
    // Back while the controller was being brought back: that is started over once the step
    // under way has ended.
    LostAgain = true;
    WinClose(box);
    return;
  }
  if (HostModeActive) {
    // Back as after a start: the controller found again (asked first whether it kept its host
    // mode), its clock and options.
    for (;;) {
      LostAgain = false;
      FoundInHostMode = false;
      ControllerStart(true);
      if (!LostAgain) {
        DelayMs(100);
        Settle();
      }
      if (!LostAgain && !FoundInHostMode) HostModeOn();
      if (!LostAgain) SetControllerClock();
      if (!LostAgain) SendHostSetup();
      if (!LostAgain) break;
    }
  } else {
    // Its own command line (the dumb terminal, or a start still finding it): the line alone.
    PortOpen(ProgramConfig.port_base);
    PortConfigure(BaudDivisor());
  }
  Recovering = false;
  WinClose(box);
}

void LinkReinitialise() {
  TextWindow* box =
      WinOpen(ScreenRows / 2, 25, 1, 30, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinPuts(box, "     Re-initializing Link");
  WinTitle(box, " WAIT ");

  char rate[40];
  std::snprintf(rate, sizeof rate, "\x01OTB%d\x17", static_cast<int>(ProgramConfig.baud_rate));
  SendCommand(reinterpret_cast<const uint8_t*>(rate));
  SendRawText(RestartFrameText);
  DelayMs(20);
  PortClose();
  ControllerStart();
  SetControllerClock();
  WinClose(box);
}

void SetControllerClock() {
  std::time_t now = PcTimeNow();
  std::tm utc{};
  gmtime_r(&now, &utc);
  char frame[32];
  std::snprintf(frame, sizeof frame, "\x01ODA%02d%02d%02d%02d%02d\x17", utc.tm_year % 100,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min);
  SendCommand(reinterpret_cast<const uint8_t*>(frame));
}

void SendHostSetup() {
  for (const char* command : HostSetupCommands) SendCommandText(command);
}

void StartReset() {
  FoundInHostMode = false;
  HostModeActive = false;
  WaitingForDevice = false;
  Recovering = false;
  LostAgain = false;
  LastDetectByte = -1;
}
