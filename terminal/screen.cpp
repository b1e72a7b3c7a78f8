#include "terminal/screen.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/ascii.h"
#include "pc/clock.h"
#include "terminal/actions.h"
#include "terminal/commands.h"
#include "terminal/divider.h"
#include "terminal/status.h"
#include "terminal/upload.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

TransmitBuffer TransmitLine;
bool SendNow = false;
int UploadPause = 0;
bool AmtorStandby = true;
TextWindow* TransmitWindow = nullptr;
TextWindow* DividerWindow = nullptr;
TextWindow* StatusWindow = nullptr;

namespace {

constexpr uint32_t AmtorPollMs = 100;
constexpr uint32_t SettleMs = 150;
constexpr uint32_t UploadPaceMs = 15;
// Milliseconds between status refreshes and polls: 100 in AMTOR, 300 otherwise; set on entry.
uint32_t PollInterval = ScreenPollMs;
constexpr int UploadLabelCol = 60;
constexpr int CaptureLabelCol = 52;
constexpr int WaitCol = 34;

// Over "ESC to Exit" while the screen closes: four double lines, " WAIT ", four double lines.
constexpr char WaitText[] = "\xCD\xCD\xCD\xCD WAIT \xCD\xCD\xCD\xCD";
static_assert(sizeof WaitText - 1 == 14);

bool FrameDelimiter(uint8_t byte) {
  return byte == SOH || byte == ETB;
}

bool RadioMode() {
  return CurrentMode != ModePacket;
}

// The hardware cursor goes back to where the operator types, whatever was written meanwhile.
void TypingCursor() {
  if (TransmitWindow != nullptr)
    WinGoto(TransmitWindow, TransmitWindow->cur_row, TransmitWindow->cur_col);
}

void RememberCursor() {
  VidGetCursor(&SavedCursorRow, &SavedCursorCol);
}
void RestoreCursor() {
  VidSetCursor(SavedCursorRow, SavedCursorCol);
}

void OpenWindows() {
  const uint8_t tx_attr = Colour(SlotTxText);
  const uint8_t rx_attr = Colour(SlotRxText);
  ReceiveWindow = WinOpen(0, 0, RxRows, VideoColumns, 0, rx_attr, rx_attr);
  if (ReceiveWindow != nullptr) ReceiveWindow->scrolled_off = ScrollBackAdd;
  TransmitWindow = WinOpen(RxRows + 1, 0, TxRows, VideoColumns, 0, tx_attr, tx_attr);
  DividerWindow = WinOpen(RxRows, 0, 1, VideoColumns, 0, tx_attr, tx_attr);
  StatusWindow = WinOpen(ScreenRows - 3, 1, 2, VideoColumns - 2, 1, Colour(SlotStatusBorder),
                         Colour(SlotStatusText));
  DividerWrite(MailboxOpen ? DividerMailbox : DividerNormal);
  WinTitle(StatusWindow, " ALT-H:Help \xCD\xCD\xCD CTRL-PgUp:Clear Buffer ");
  WinFooter(StatusWindow, " ALT-L:MiniLog \xCD\xCD\xCD PgUp:Scroll Back \xCD\xCD Home:Log ");
}

void CloseWindows() {
  TextWindow* rx = ReceiveWindow;
  ReceiveWindow = nullptr;
  WinClose(StatusWindow);
  WinClose(DividerWindow);
  WinClose(TransmitWindow);
  WinClose(rx);
  StatusWindow = nullptr;
  DividerWindow = nullptr;
  TransmitWindow = nullptr;
}

// Takes in every frame that has arrived.
void TakeCountedFrames() {
  while (FrameCount != 0) HandleNextFrame();
}

// Lets the link settle before a transmission or a command, so that the answer to an earlier poll
// and everything already received is on the screen first: waits up to SettleMs for a frame, then
// takes in every frame that has arrived.
void DrainIncoming() {
  WaitForFrame(SettleMs);
  TakeCountedFrames();
}

// The channel's control byte and the closing ETB. A DLE left without its partner at the end would
// escape the ETB and run the frame on past the line, so it is dropped.
void FinishLine() {
  TransmitLine.bytes[1] = static_cast<uint8_t>(0x20 + CurrentChannel);
  TransmitLine.fill = TransmitFirstData +
                      CompletePairsLength(TransmitLine.bytes, TransmitFirstData, TransmitLine.fill);
  TransmitLine.bytes[TransmitLine.fill] = ETB;
}

// The upload has ended (ESC, or the file ran out): the label goes, the last partial line is sent.
void UploadFinish() {
  UploadStop();
  DrainIncoming();
  RememberCursor();
  StatusPut(1, UploadLabelCol, "      ");
  RestoreCursor();
  if (TransmitLine.fill > TransmitFirstData) {
    FinishLine();
    SendDataFrame(TransmitLine.bytes);
    TransmitLine.fill = TransmitFirstData;
  }
  UploadPause = 0;
}

// Whether the transmit line is due to be sent, with ascii the byte just put in it (typed: from the
// keyboard). A character beyond ASCII typed at the keyboard is text like any other; from an upload
// file such a byte ends the line in the radio modes.
bool LineIsDue(uint8_t ascii, bool typed) {
  if (TransmitLine.fill > TransmitSendFill || SendNow) return true;
  if (TransmitLine.fill >= TransmitLineSize - 1) return true;
  if (RadioMode()) return ascii <= 0x20 || (ascii >= 0x80 && !typed) || ascii == '?';
  return ascii == SendPacketChar;
}

// The status refresh, the general poll and the clock, once per PollInterval. The link settles
// first (DrainIncoming), unless settled says the screen's own wait has let it settle already.
void PollStep(bool settled) {
  if (settled) {
    TakeCountedFrames();
  } else {
    DrainIncoming();
  }
  RememberCursor();
  VidSetCursorShape(CursorHidden);
  if (!MailboxOpen) {
    StatusRefresh();
    while (HeldFrameCount() != 0) HandleNextFrame();
    SendPoll();
  }
  ClockFields();
  VidSetCursorShape(CursorUnderline);
  RestoreCursor();
}

enum PassEnd { PassDone, PassPoll, PassLeave };

// Steps 1 to 9 of a pass: the key (or the upload's next byte), commands and the transmit line.
PassEnd KeyStep(bool* active) {
  InputTurn turn = InputReadKey();
  uint8_t ascii = turn.ascii;
  uint8_t scan = turn.scan;
  if (InputKey(turn)) *active = true;
  // While a file is sent the mouse is not read.
  const bool uploading = UploadState.stream != nullptr;
  if (!uploading) {
    InputReadMouse(nullptr, &turn);
    if (turn.buttons != 0) {
      TerminalClick(turn.buttons, turn.row, turn.col, &ascii, &scan);
      *active = true;
    }
  }
  if (ascii == KeyEsc && MailboxOpen) {
    MailBye();
    ascii = 0;
  }
  if (uploading) {
    if (UploadPause != 0 && ascii != KeyEsc) return PassPoll;
    *active = true;
    std::FILE* f = UploadState.stream;
    if (ascii == KeyEsc || std::feof(f) || std::ferror(f)) {
      UploadFinish();
      return PassDone;
    }
    const int byte = UploadNextByte();
    DelayMs(UploadPaceMs);
    if (byte == -1) return PassDone;
    if (byte == CtrlZ &&
        (CurrentMode == ModeAmtor || CurrentMode == ModeBaudot || CurrentMode == ModeMorse)) {
      return PassDone;
    }
    ascii = static_cast<uint8_t>(byte);
    scan = ascii;
  }
  if (ascii == KeyEsc && !uploading) return PassLeave;
  // A character beyond ASCII comes from the keyboard as its code page 437 byte without a scan
  // code; it is stored like any other typed character.
  const bool typed_high = !uploading && ascii >= 0x80 && scan == 0;
  if (typed_high) scan = ascii;

  if (ascii == 0 && scan != 0) {
    DrainIncoming();
    RememberCursor();
    const int appended = TerminalCommand(scan, &SavedCursorRow, &SavedCursorCol, &TransmitLine.fill,
                                         TransmitLine.bytes);
    while (HeldFrameCount() != 0) HandleNextFrame();
    RestoreCursor();
    if (appended == 0) return PassDone;
  }
  // A NUL from the file is a byte to send like any other.
  if (ascii == 0 && !SendNow && !uploading) return PassPoll;

  // A backspace from an upload file is a byte to send, not an edit of the line.
  if (ascii == BS && !uploading) {
    if (TransmitLine.fill > TransmitFirstData) {
      WinPutc(TransmitWindow, BS, false);
      --TransmitLine.fill;
      // A typed frame delimiter went in behind its DLE; the two go together.
      const uint8_t* line = TransmitLine.bytes;
      if (FrameDelimiter(line[TransmitLine.fill]) && TransmitLine.fill > TransmitFirstData &&
          line[TransmitLine.fill - 1] == DLE) {
        --TransmitLine.fill;
      }
    }
  } else {
    if (uploading || (ascii != 0 && scan != 0)) {
      uint8_t* line = TransmitLine.bytes;
      // A typed SOH or ETB is data: it goes out behind a DLE, or it would end the frame there.
      // After Ctrl-P it is quoted already. A DLE from an upload file is data too.
      const bool framing = FrameDelimiter(ascii) || (uploading && ascii == DLE);
      bool quoted =
          TransmitFirstData + CompletePairsLength(line, TransmitFirstData, TransmitLine.fill) !=
          TransmitLine.fill;
      bool escape = framing && !quoted;
      if (TransmitLine.fill >= TransmitLineSize - (escape ? 2 : 1)) {
        TransmitSend();  // a Ctrl-P left at the end of the full line is dropped with it
        escape = framing;
        quoted = false;
      }
      if (escape) line[TransmitLine.fill++] = DLE;
      line[TransmitLine.fill++] = ascii;
      if (!uploading) {
        WinPutc(TransmitWindow, ascii, false);
        if (ascii == '\r') WinPutc(TransmitWindow, '\n', false);
      }
      // The byte completes a DLE pair (the line ended in a lone DLE), or is a DLE that waits for
      // its partner; a DLE that went in as an escape is not one (the byte after an uploaded DLE is
      // a byte like any other). An unescaped byte appended to a line of whole pairs leaves a lone
      // DLE at its end only when it is a DLE itself.
      const bool pair = !escape && (quoted || ascii == DLE);
      // A quoted pair never sends, unless the line has no room left.
      if (pair && TransmitLine.fill < TransmitLineSize - 1) return PassDone;
    }
    if (LineIsDue(ascii, typed_high)) TransmitSend();
  }
  return uploading ? PassPoll : PassDone;
}

}  // namespace

void TransmitSend() {
  FinishLine();
  SendNow = false;
  DrainIncoming();
  SendDataFrame(TransmitLine.bytes);
  const int data_len = TransmitLine.fill - TransmitFirstData;
  if (MailboxOpen &&
      std::memchr(TransmitLine.bytes + TransmitFirstData, CtrlZ, static_cast<size_t>(data_len))) {
    RememberCursor();
    DividerWrite(DividerMailbox);
    RestoreCursor();
  }
  TransmitLine.fill = TransmitFirstData;
}

void TerminalScreen() {
  // Frames that arrive during a data exchange are shown in the receive window.
  IncomingFrameHandler = HandleIncomingFrame;
  OpenWindows();
  PollInterval = CurrentMode == ModeAmtor ? AmtorPollMs : ScreenPollMs;
  if (StatusSetup() == 0) {
    TransmitLine.bytes[0] = SOH;
    TransmitLine.fill = TransmitFirstData;
    SendNow = false;
    WinGoto(ReceiveWindow, 0, 0);
    uint32_t last_poll = PcMillis();
    // When the poll falls due the link settles first: up to SettleMs until a frame comes in. An
    // idle screen lets it settle in its own wait, which then sleeps through the interval and the
    // settling at once; an upload waits for it in the poll, as before each of its bytes.
    bool settle_frame = false;  // a frame came in after the poll fell due

    for (;;) {
      bool active = false;
      PassEnd end = KeyStep(&active);
      if (end == PassLeave) break;
      if (end == PassDone) continue;
      if (FrameCount != 0) {
        HandleNextFrame();
        active = true;
        if (PcMillis() - last_poll > PollInterval) settle_frame = true;
      }
      if (CaptureNoticeBox()) {
        RememberCursor();
        StatusPut(1, CaptureLabelCol, CaptureLabel());
        RestoreCursor();
      }
      const uint32_t since = PcMillis() - last_poll;
      const bool settled = settle_frame || FrameCount != 0 || since > PollInterval + SettleMs;
      if (since > PollInterval && (settled || UploadState.stream != nullptr)) {
        PollStep(settled);
        last_poll = PcMillis();
        settle_frame = false;
        active = true;
      }
      const uint32_t next = PollInterval + SettleMs;
      if (active)
        TypingCursor();
      else
        PcIdle(since < next ? next - since + 1 : 1);
    }

    if (CurrentMode == ModeAmtor) {
      SendCommandText("AM");
    } else if (RadioMode()) {
      SendCommandText("RC");
    }
  }

  MouseHide();
  VidSetCursor(RxRows, WaitCol);
  VidPuts(WaitText, Colour(SlotTxText));
  MouseShow();
  DrainIncoming();
  if (MailboxOpen) {
    SendCommandText("B1");
    MailboxOpen = false;
  }
  CloseWindows();
}

void ScreenStateReset() {
  TransmitLine = TransmitBuffer{};
  SendNow = false;
  UploadPause = 0;
  PollInterval = ScreenPollMs;
  AmtorStandby = true;
  TransmitWindow = nullptr;
  DividerWindow = nullptr;
  StatusWindow = nullptr;
}
