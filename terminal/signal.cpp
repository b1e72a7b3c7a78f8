#include "terminal/signal.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "terminal/dumb.h"
#include "terminal/screen.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int WideshftCol = 5;
// The label starts in column 5 and takes ten cells up to and including its bracket, so the value
// begins at 15.
constexpr int WideshftValueCol = 15;
// The idle re-poll: after this many passes without a frame (an idle pass counts one per
// millisecond idled).
constexpr uint32_t IdlePolls = 11025;
// After a poll answered with nothing waiting, the next poll goes ScreenPollMs after the answer,
// so that a controller that answers at once is not polled in a spin whatever the speed of the
// line. A report is followed by a poll at once: another may wait.

enum Ending { EndNone, EndAccept, EndLeave };

struct FooterKey {
  int first_col;
  int last_col;
  uint8_t ascii;
  uint8_t scan;
};
constexpr FooterKey FooterKeys[] = {
    {11, 30, 0, ScanF1},
    {35, 51, KeyEnter, ScanEnter},
    {55, 67, KeyEsc, ScanEsc},
};

// The modes the controller may settle on, and the terminal each opens.
enum Opens { OpensSplit, OpensDumb };
struct ModeRow {
  const char* letters;
  const char* query;  // the speed to ask for, nullptr for none
  char* value;        // where its answer goes
  // For the number in the answer: %-3.d makes 45 into "45 " and 0 into three blanks, %2.2d makes 5
  // into "05".
  const char* format;
  int mode;  // the split-screen mode, -1 to keep the current one
  Opens opens;
};

// Text without a leading digit gives 0. Once n reaches 100000 further digits are passed over,
// which keeps it from overflowing.
int LeadingNumber(const char* text) {
  int n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    if (n < 100000) n = n * 10 + (*p - '0');
  }
  return n;
}

// Skips the two letters in front of an answer. The pointer leads into RxFrame, so the text must be
// used before the next frame is received.
const char* ReplyText() {
  return RxFrame.length >= 2 ? reinterpret_cast<const char*>(RxFrame.data) + 2 : "";
}

void ShowWideshft(uint8_t attr) {
  int row = 0;
  int col = 0;
  VidGetCursor(&row, &col);
  MouseHide();
  VidSetCursor(0, WideshftValueCol);
  char value[4];
  std::snprintf(value, sizeof value, "%-3.3s", HfValues[PlaceWIDESHFT]);
  VidPuts(value, attr);
  VidSetCursor(row, col);
  MouseShow();
}

// Shows the frame just received unless it is a poll answer with nothing to say; returns whether
// it said something.
bool ShowReport(TextWindow* w) {
  if (RxFrame.length >= 2 && RxFrame.data[0] == 'G' && RxFrame.data[1] == 'G') return false;
  if (RxFrame.length <= 0) return false;
  WinPuts(w, reinterpret_cast<const char*>(RxFrame.data));
  return true;
}

Ending Listen(TextWindow* w) {
  uint32_t idle = 0;
  // A poll is due ScreenPollMs after quiet_from while quiet is set.
  bool quiet = false;
  uint32_t quiet_from = 0;
  for (;;) {
    const InputTurn turn = InputRead(nullptr);
    bool active = InputKey(turn) || turn.buttons != 0;
    uint8_t ascii = turn.ascii;
    uint8_t scan = turn.scan;
    if (turn.pressed == MouseButtonLeft && turn.row == ScreenRows - 1) {
      for (const FooterKey& key : FooterKeys) {
        if (turn.col >= key.first_col && turn.col <= key.last_col) {
          ascii = key.ascii;
          scan = key.scan;
        }
      }
    }

    if (FrameCount == 0) {
      if (quiet && PcMillis() - quiet_from >= ScreenPollMs) {
        quiet = false;
        idle = 0;
        SendPoll();
        active = true;
      } else if (idle++ > IdlePolls) {
        quiet = false;
        idle = 0;
        SendPoll();
      }
    } else {
      ReceiveHostFrame();
      idle = 0;
      active = true;
      if (ShowReport(w)) {
        quiet = false;
        SendPoll();
      } else {
        quiet = true;
        quiet_from = PcMillis();
      }
    }

    if (ascii == 0 && scan == ScanF1) {
      if (FrameCount != 0) {
        ReceiveHostFrame();
        ShowReport(w);
        // The poll after it comes at the poll interval.
        quiet = true;
        quiet_from = PcMillis();
      }
      ParamStep("WI", HfValues[PlaceWIDESHFT], nullptr);
      ShowWideshft(w->border_attr);
    }
    if (ascii == KeyEsc) return EndLeave;
    if (ascii == KeyEnter) return EndAccept;

    if (!active) {
      uint32_t wait = idle <= IdlePolls ? IdlePolls + 1 - idle : 1;
      if (quiet) {
        const uint32_t since = PcMillis() - quiet_from;
        const uint32_t left = since < ScreenPollMs ? ScreenPollMs - since : 1;
        if (left < wait) wait = left;
      }
      const uint32_t start = PcMillis();
      PcIdle(wait);
      const uint32_t idled = PcMillis() - start;
      if (idled > 1) idle += idled - 1;
    }
  }
}

void UnknownMode(const char* letters) {
  char text[40];
  std::snprintf(text, sizeof text, "No Terminal For Mode \"%.2s\"", letters);
  MsgBox(Colour(SlotSetupText), Colour(SlotSetupBorder), ScreenRows / 2 - 4, 20, 1, 40, text,
         " Signal Analysis ");
}

}  // namespace

void SignalAnalysis() {
  const uint8_t border = Colour(SlotSetupBorder);
  TextWindow* w = WinOpen(1, 1, ScreenRows - 2, 78, 1, border, Colour(SlotSetupText));
  WinTitle(w, " Signal Analysis ");
  WinFooter(w, " F1 Toggle Wideshft  --- <RET> to accept --- ESC to exit ");
  MouseHide();
  VidSetCursor(0, WideshftCol);
  VidPuts(" Wideshft[   ] ", border);
  MouseShow();
  ShowWideshft(border);

  SendCommandText("SI");
  SendPoll();
  WinGoto(w, 0, 0);
  const Ending ending = Listen(w);

  QuietErrors = true;
  DelayMs(5);
  while (FrameCount != 0) ReceiveHostFrame();
  const int ok_error = SendCommandText("OK");
  WinClose(w);
  QuietErrors = false;
  if (ending == EndLeave || ok_error != 0) return;

  SendCommandText("RX");
  std::snprintf(HfValues[PlaceRXREV], ValueSize, "%s", ReplyText()[0] == 'Y' ? "ON " : "OFF");

  SendCommandText("OP");
  char letters[3] = {0, 0, 0};
  std::memcpy(letters, ReplyText(), strnlen(ReplyText(), 2));

  const ModeRow rows[] = {
      {"BA", "RB", HfValues[PlaceRBAUD], "%-3.d", ModeBaudot, OpensSplit},
      {"AS", "AB", HfValues[PlaceABAUD], "%-3.d", ModeAscii, OpensSplit},
      {"MO", "MP", HfValues[PlaceMSPEED], "%2.2d", ModeMorse, OpensSplit},
      {"AM", nullptr, nullptr, nullptr, ModeAmtor, OpensSplit},
      {"AL", nullptr, nullptr, nullptr, ModeAmtor, OpensSplit},
      {"NA", nullptr, nullptr, nullptr, -1, OpensDumb},
      {"TV", nullptr, nullptr, nullptr, -1, OpensDumb},
      {"FA", nullptr, nullptr, nullptr, -1, OpensDumb},
      {"PA", nullptr, nullptr, nullptr, ModePacket, OpensSplit},
  };
  for (const ModeRow& row : rows) {
    if (std::strcmp(row.letters, letters) != 0) continue;
    if (row.query != nullptr) {
      SendCommandText(row.query);
      // The value texts hold at most three digits.
      const int number = LeadingNumber(ReplyText()) % 1000;
      std::snprintf(row.value, ValueSize, row.format, number);
    }
    if (row.mode == ModeAmtor) AmtorStandby = std::strcmp(row.letters, "AM") == 0;
    if (row.opens == OpensDumb) {
      DumbTerminal(letters);
      return;
    }
    CurrentMode = row.mode;
    TerminalScreen();
    return;
  }
  UnknownMode(letters);
}
