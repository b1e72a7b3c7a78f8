#include "terminal/dumb.h"

#include <cstdio>

#include "config/colours.h"
#include "config/macros.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/init.h"
#include "files/help.h"
#include "files/outside.h"
#include "link/frames.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/clock.h"
#include "pc/mouse.h"
#include "terminal/commands.h"
#include "terminal/keydefs.h"
#include "terminal/qsolog.h"
#include "terminal/status.h"
#include "terminal/upload.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Top line fields (columns of screen row 0).
constexpr int DateCol = 0;
constexpr int CaptureCol = 10;
constexpr int LocalTimeCol = 18;
constexpr int UtcCol = 56;
constexpr int UploadCol = 65;
constexpr int QsoLogCol = 72;
constexpr char Title[] = " Terminal Mode ... ESC to Exit ";
constexpr int EscFirstCol = 43;
constexpr int EscLastCol = 53;

// The clock is drawn on the first pass and then on every 5102nd; an idle pass counts as one pass
// per millisecond idled.
constexpr uint32_t ClockPasses = 5100;

constexpr int DumbHelpTopic = 5;

TextWindow* Screen = nullptr;
TextWindow* TopLine = nullptr;
// The controller's mode by its OP letters for the QSO log, "" when not known.
char OpMode[3] = "";

// Writes a field of the top line; the hardware cursor stays where it was.
void TopPut(int col, const char* text) {
  int row = 0;
  int cur = 0;
  VidGetCursor(&row, &cur);
  MouseHide();
  VidSetCursor(0, col);
  VidPuts(text, TopLine->text_attr);
  VidSetCursor(row, cur);
  MouseShow();
}

void DrawClock() {
  char date[9];
  char local_time[9];
  char utc_time[9];
  ClockTexts(date, local_time, utc_time);
  const uint16_t shape = VidGetCursorShape();
  VidSetCursorShape(CursorHidden);
  TopPut(DateCol, date);
  TopPut(LocalTimeCol, local_time);
  TopPut(UtcCol, utc_time);
  VidSetCursorShape(shape == CursorHidden ? CursorUnderline : shape);
}

void ShowCaptureLabel() {
  TopPut(CaptureCol, CaptureLabel());
}

// A click turned into the key it stands for; both codes are left alone where it means nothing.
void Click(const InputTurn& click, uint8_t* ascii, uint8_t* scan) {
  const uint16_t buttons = click.buttons;
  const int row = click.row;
  const int col = click.col;
  if (buttons == MouseButtonRight) {
    *ascii = 0;
    *scan = ScanAltH;
  } else if (buttons == MouseButtonLeft) {
    if (row >= 1) {
      *ascii = 0;
      *scan = ModeMenu(MenuModeTerminal);
    } else if (col >= QsoLogCol) {
      *ascii = 0;
      *scan = ScanHome;
    } else if (col >= EscFirstCol && col <= EscLastCol) {
      *ascii = KeyEsc;
      *scan = ScanEsc;
    }
  }
}

void ViewAnyFile() {
  ViewOrEditFile(OutsideView);
}

void ExtendedKey(uint8_t scan) {
  if (scan == ScanAltK) scan = ModeMenu(MenuModeTerminal);
  if (const char* macro = MacroForScan(scan)) {
    SendRawText(macro);
    return;
  }
  switch (scan) {
    case ScanF1:
      CaptureKey();
      ShowCaptureLabel();
      break;
    case ScanAltF1:
      if (CaptureState.stream != nullptr) {
        HoldKey();
        ShowCaptureLabel();
      }
      break;
    case ScanShiftF1:
      UploadMenu();
      if (UploadState.stream != nullptr) TopPut(UploadCol, "UPLOAD");
      break;
    case ScanCtrlF1:
      WithCaptureSuspended(ViewAnyFile);
      CaptureNoticeBox();
      ShowCaptureLabel();
      break;
    case ScanAltH:
      ShowHelp(DumbHelpTopic, 0, 0);
      break;
    case ScanAltC:
      WinClear(Screen);
      break;
    case ScanAltB:
      SendBreak();
      break;
    case ScanAltM:
      KeyDefinitions();
      break;
    case ScanHome:
      QsoLogForm(OpMode);
      break;
    default:
      break;
  }
}

// Everything waiting in RxRing into the window and the capture. Returns the number of bytes.
int Drain() {
  static uint8_t chunk[4096];
  int total = 0;
  for (;;) {
    int count = 0;
    for (int byte; count < static_cast<int>(sizeof chunk) && (byte = RxGetByte()) != -1;) {
      chunk[count++] = static_cast<uint8_t>(byte);
    }
    if (count == 0) return total;
    WinWrite(Screen, chunk, static_cast<size_t>(count));
    CaptureWrite(chunk, count);
    total += count;
  }
}

void Leave() {
  TopPut(UploadCol, " WAIT ");
  SendBreak();
  Settle();
  HostModeOn();
  WinClose(TopLine);
  WinClose(Screen);
  TopLine = nullptr;
  Screen = nullptr;
  if (ProgramConfig.init_pk232 != 0) {
    SendHostSetup();
    ControllerInit();
  }
}

}  // namespace

void DumbTerminal(const char* op_mode) {
  std::snprintf(OpMode, sizeof OpMode, "%s", op_mode != nullptr ? op_mode : "");
  while (FrameCount != 0) ReceiveHostFrame();
  HostModeOff();

  const int rows = VidRows();
  Screen = WinOpen(1, 0, rows - 2, VideoColumns, 0, Colour(SlotRxText), Colour(SlotRxText));
  TopLine = WinOpen(0, 0, 1, VideoColumns, 0, Colour(SlotStatusText), Colour(SlotStatusText));
  WinGoto(TopLine, 0, (VideoColumns - static_cast<int>(sizeof Title - 1)) / 2);
  WinPuts(TopLine, Title);
  TopPut(QsoLogCol, "QSO Log");
  if (CaptureState.stream != nullptr) ShowCaptureLabel();
  if (UploadState.stream != nullptr) TopPut(UploadCol, "UPLOAD");
  WinGoto(Screen, 0, 0);

  uint32_t passes = ClockPasses + 1;
  int streamed = 0;         // bytes taken since a wait last brought nothing
  bool after_wait = false;  // this pass follows a wait
  for (;;) {
    InputTurn turn = InputReadKey();
    bool active = InputKey(turn);
    uint8_t ascii = turn.ascii;
    uint8_t scan = turn.scan;
    const bool uploading = UploadState.stream != nullptr;
    if (!uploading) {
      InputReadMouse(nullptr, &turn);
      if (turn.buttons != 0) {
        Click(turn, &ascii, &scan);
        active = true;
      }
    }
    if (ascii == KeyEsc && !uploading) break;

    bool file_byte = false;  // ascii is a byte of the upload file, NUL included
    if (uploading) {
      active = true;
      // A typed key is discarded; ESC ends the upload.
      const bool stop = ascii == KeyEsc;
      ascii = 0;
      scan = 0;
      const int byte = stop ? -1 : UploadNextByte();
      if (byte == -1) {
        UploadStop();
        TopPut(UploadCol, "      ");
      } else {
        ascii = static_cast<uint8_t>(byte);
        file_byte = true;
        DelayMs(1);
      }
    }

    if (ascii == 0 && scan != 0) {
      // The cursor goes back to the window's own (the first cell after Alt-C).
      ExtendedKey(scan);
      WinGoto(Screen, Screen->cur_row, Screen->cur_col);
    }
    if (ascii != 0 || file_byte) TxPutByte(ascii);

    const int taken = Drain();
    if (taken > 0) {
      active = true;
      streamed += taken;
    } else if (after_wait) {
      streamed = 0;  // the stream, if there was one, has stopped
    }
    after_wait = false;
    if (CaptureNoticeBox()) ShowCaptureLabel();

    if (passes++ > ClockPasses) {
      DrawClock();
      passes = 0;
    }
    if (!active) {
      const uint32_t start = PcMillis();
      after_wait = true;
      RxRawIdle(streamed, ClockPasses + 1 - passes);
      const uint32_t idled = PcMillis() - start;
      if (idled > 1) passes += idled - 1;
    }
  }
  Leave();
}
