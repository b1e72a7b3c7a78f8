#include "link/frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "link/errors.h"
#include "link/serial.h"
#include "link/trace.h"
#include "pc/clock.h"
#include "pc/system.h"
#include "pc/video.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

Frame RxFrame;
HeldFrameStore HeldFrames;

static void DiscardIncomingFrame(Frame& frame);
void (*IncomingFrameHandler)(Frame& frame) = DiscardIncomingFrame;

constexpr uint8_t CommandControl = 0x4F;  // "O"
constexpr uint8_t StatusControl = 0x5F;   // "_": status, and the acknowledgement of data
constexpr uint32_t FrameHuntMs = 100;     // for the SOH, and again for the control byte
constexpr int EmptyReadsAtStart = 17;     // empty reads that end the data phase before any byte
constexpr int EmptyReadsAfterByte = 16;   // ... and after a byte was read
constexpr uint32_t ReplyWaitMs = 750;     // one wait for a command's reply
constexpr int RetransmitLimit = 11;       // retransmissions before the controller counts as gone
constexpr uint32_t AckWaitMs = 300;       // one wait in the data exchange
constexpr uint32_t DataSettleMs = 100;    // after a data frame went out
constexpr uint32_t PollGapMs = 5;         // before a poll of the data exchange
constexpr int DataExchangeLimit = 10;     // empty poll answers and refusals together
// A controller that sends nothing at all for as long as a command's retries last is gone.
constexpr uint32_t SilenceLimitMs = ReplyWaitMs * (RetransmitLimit + 1);
// A data exchange that has had neither an empty poll answer nor an acknowledgement for this long
// (the controller, or the line, sends nothing but other frames) gives up as at its count.
constexpr uint32_t DataExchangeMaxMs = 30000;
// An uncounted read whose data goes on this long without an ETB is no frame of the controller's
// (a frame's 699 data bytes, every one escaped, with room to spare).
constexpr size_t UncountedDataMax = 2 * FrameDataSize + 16;
constexpr uint32_t SettleQuietMs = 100;
// A line that has not gone quiet by then never will: noise, or something that is no controller.
constexpr uint32_t SettleLimitMs = 5000;
// While bytes keep coming, the waits that read them still give the platform an idle step this
// often, for the signals and the screen.
constexpr uint32_t BusyIdleMs = 10;
constexpr uint32_t BreakMs = 200;
constexpr uint16_t AbortCursor = 0x0607;

static const uint8_t PollFrame[] = {SOH, CommandControl, 'G', 'G', ETB};

// Number of bytes from frame[0] up to and including its first unescaped ETB.
static size_t FrameLength(const uint8_t* frame) {
  size_t at = 0;
  for (;;) {
    uint8_t byte = frame[at++];
    if (byte == ETB) return at;
    if (byte == DLE) ++at;  // the escaped byte goes with its DLE, whatever it is
  }
}

// Replies to commands come with 0x40 + channel (channel commands) or 0x4F (general commands).
static bool IsReplyControl(uint8_t control) {
  return control >= 0x40 && control <= 0x4F;
}

// The handler until the program installs its own: the frame is dropped.
static void DiscardIncomingFrame(Frame& /*frame*/) {}

void CopyFrame(Frame* to, uint8_t control, const uint8_t* data, int length, int8_t error) {
  if (length < 0) length = 0;
  if (length > FrameDataSize - 1) length = FrameDataSize - 1;
  std::memcpy(to->data, data, static_cast<size_t>(length));
  to->data[length] = 0;
  to->length = length;
  to->control = control;
  to->error = error;
}

bool HoldFrame(const uint8_t* data, int length, uint8_t control) {
  if (HeldFrames.count >= HeldFrameMax) {
    ++HeldFrames.dropped;
    return false;
  }
  CopyFrame(&HeldFrames.frames[(HeldFrames.first + HeldFrames.count) % HeldFrameMax], control, data,
            length);
  ++HeldFrames.count;
  return true;
}

int HeldFrameCount() {
  return HeldFrames.count;
}

bool TakeHeldFrame(Frame* frame) {
  if (HeldFrames.count <= 0) return false;
  *frame = HeldFrames.frames[HeldFrames.first];
  HeldFrames.first = (HeldFrames.first + 1) % HeldFrameMax;
  --HeldFrames.count;
  return true;
}

Frame& TakeNextFrame() {
  if (HeldFrameCount() == 0) {
    ReceiveHostFrame();
    return RxFrame;
  }
  const Frame& held = HeldFrames.frames[HeldFrames.first];
  // The error code RxFrame had stays: a held frame is no reply and brings none.
  CopyFrame(&RxFrame, held.control, held.data, held.length, RxFrame.error);
  HeldFrames.first = (HeldFrames.first + 1) % HeldFrameMax;
  --HeldFrames.count;
  return RxFrame;
}

void DelayMs(uint32_t ms) {
  if (ms > 0xFFFF) {
    // Beyond the reach of the 16-bit comparison, which could never see that much time pass.
    uint32_t start = PcMillis();
    for (uint32_t passed; (passed = PcMillis() - start) < ms;) PcIdle(ms - passed);
    return;
  }
  uint16_t start = static_cast<uint16_t>(PcMillis());
  for (;;) {
    uint16_t passed = static_cast<uint16_t>(static_cast<uint16_t>(PcMillis()) - start);
    if (passed >= ms) return;
    PcIdle(ms - passed);
  }
}

void WaitForFrame(uint32_t ms) {
  uint32_t start = PcMillis();
  for (;;) {
    RxClearJam();
    if (FrameCount.load() != 0) return;
    uint32_t passed = PcMillis() - start;
    if (passed >= ms) return;
    PcIdle(ms - passed);
  }
}

// Frames (and runs of raw text) on their way into TxRing. Queuing one may wait (a full ring, the
// pauses of a retransmission), and whatever runs from those waits must not queue bytes between
// theirs.
static int FramesQueuing = 0;

bool TxFrameOpen() {
  return FramesQueuing > 0;
}

void SendRawText(const char* text) {
  ++FramesQueuing;
  for (const char* at = text; *at != '\0'; ++at) {
    DelayMs(1);
    TxPutByte(static_cast<uint8_t>(*at));
  }
  --FramesQueuing;
}

void SendHostFrame(const uint8_t* frame) {
  size_t count = FrameLength(frame);
  ++FramesQueuing;
  if (TraceOn) [[unlikely]]
    TraceTxFrameBegin();
  TxPutBytes(frame, count);
  if (TraceOn) [[unlikely]]
    TraceTxFrameEnd(frame, count, false);
  --FramesQueuing;
}

// The retransmission of a command: two SOH to make the controller start afresh, then the frame
// with a millisecond before each byte but the closing ETB.
static void ResendCommandFrame(const uint8_t* frame) {
  size_t count = FrameLength(frame);
  ++FramesQueuing;
  if (TraceOn) [[unlikely]]
    TraceTxFrameBegin();
  TxPutByte(SOH);
  TxPutByte(SOH);
  for (size_t i = 0; i < count; ++i) {
    if (i + 1 < count) DelayMs(1);
    TxPutByte(frame[i]);
  }
  if (TraceOn) [[unlikely]]
    TraceTxFrameEnd(frame, count, true);
  --FramesQueuing;
}

static void ClearRxFrame() {
  RxFrame.control = 0;
  RxFrame.data[0] = 0;
  RxFrame.length = 0;
  RxFrame.error = 0;
}

// The frame receiver's reads. A call made while a frame is counted finds that frame whole in the
// ring and never waits; one made with nothing counted waits for bytes as the hunt and the data
// phase allow.
struct FrameReads {
  bool counted = false;
  int empty_reads = 0;
  size_t data_bytes = 0;  // read in the data phases of this call, broken-off frames included
};

// One byte for the SOH and control-byte hunt: waits while RxRing is empty, up to FrameHuntMs from
// start_ms. Returns the byte or -1 when the time is up.
static int HuntByte(const FrameReads& reads, uint32_t start_ms, RxKind* kind) {
  for (;;) {
    int byte = RxGetFrameByte(kind);
    if (byte != -1) return byte;
    uint32_t passed = PcMillis() - start_ms;
    if (reads.counted || passed > FrameHuntMs) return -1;
    PcIdle(FrameHuntMs + 1 - passed);
  }
}

static void TraceBroken(size_t count) {
  constexpr size_t stored_max = FrameDataSize - 1;
  if (TraceOn) [[unlikely]]
    TraceRxFrameEnd(false, RxFrame.control, RxFrame.data, count < stored_max ? count : stored_max);
}

// Outcome of reading one frame's data.
enum DataEnd { DataComplete, DataRanDry, DataRestart };

// Data up to the ETB that completes the frame. Bytes beyond what the buffer holds (with its NUL)
// are read and dropped; *count goes on counting them, and *last is the real byte before the ETB.
static DataEnd ReadFrameData(FrameReads& reads, size_t* count, int* last) {
  constexpr size_t stored_max = FrameDataSize - 1;
  int empty_limit = EmptyReadsAtStart;
  reads.empty_reads = 0;
  for (;;) {
    RxKind kind;
    int byte = RxGetFrameByte(&kind);
    if (byte == -1) {
      if (reads.counted || ++reads.empty_reads >= empty_limit) return DataRanDry;
      PcIdle(1);
      continue;
    }
    // A counted frame ends in the ring; bytes that only keep coming off the line, in one frame
    // or in frame starts broken off one after another, are no frame.
    if (!reads.counted && ++reads.data_bytes > UncountedDataMax) return DataRanDry;
    reads.empty_reads = 0;
    empty_limit = EmptyReadsAfterByte;
    if (kind == RxEscape) continue;  // not kept; the byte after it is data whatever it is
    if (kind == RxEnd) return DataComplete;
    if (kind == RxStart) return DataRestart;
    if (*count < stored_max) RxFrame.data[*count] = static_cast<uint8_t>(byte);
    ++*count;
    *last = byte;
  }
}

void ReceiveHostFrame() {
  ClearRxFrame();
  FrameReads reads;
  reads.counted = FrameCount.load() != 0;

  // Find the start. Bytes between frames are dropped, and so is the rest of a frame whose start
  // was read before (a reader of raw bytes, or a receiver that gave up on it): when its ETB was
  // the frame this call was made for, nothing else is complete and the call ends there.
  uint32_t start = PcMillis();
  for (;;) {
    RxKind kind;
    int byte = HuntByte(reads, start, &kind);
    if (byte == -1) return;
    if (kind == RxStart) break;
    if (kind == RxEnd && reads.counted && FrameCount.load() == 0) return;
  }
  if (TraceOn) [[unlikely]]
    TraceRxFrameBegin();

  for (;;) {
    // The control byte; a further SOH starts the frame afresh.
    uint32_t control_start = PcMillis();
    RxKind kind = RxStart;
    int control = -1;
    while (kind == RxStart) {
      control = HuntByte(reads, control_start, &kind);
      if (control == -1) {
        if (TraceOn) [[unlikely]]
          TraceRxFrameEnd(false, 0, RxFrame.data, 0);
        return;
      }
    }
    RxFrame.control = static_cast<uint8_t>(control);

    size_t count = 0;
    int last = -1;
    DataEnd end = ReadFrameData(reads, &count, &last);
    if (end == DataRanDry) {
      TraceBroken(count);
      ClearRxFrame();
      return;
    }
    if (end == DataRestart) {
      // An SOH inside the data: the frame so far is broken off and a new one begins.
      TraceBroken(count);
      ClearRxFrame();
      if (TraceOn) [[unlikely]]
        TraceRxFrameBegin();
      continue;
    }

    // With the ETB, the frame has count + 1 bytes; a last byte below 22 (read as signed) is the
    // controller's status for the command.
    if (count + 1 >= 4 && static_cast<int8_t>(last) < 22) {
      RxFrame.error = static_cast<int8_t>(last);
    }
    constexpr size_t stored_max = FrameDataSize - 1;
    size_t stored = count < stored_max ? count : stored_max;
    RxFrame.data[stored] = 0;
    RxFrame.length = static_cast<int>(stored);
    if (TraceOn) [[unlikely]]
      TraceRxFrameEnd(true, RxFrame.control, RxFrame.data, stored);
    return;
  }
}

// The command exchange. After retransmit_limit retransmissions and one more try without the reply
// the program ends (abort), or the exchange returns NoReply.
static int CommandExchange(const uint8_t* frame, int retransmit_limit, bool abort) {
  uint8_t mnemonic[2] = {frame[2], frame[3]};
  std::memcpy(RxFrame.data, "00", 3);
  RxFrame.control = 0;
  int retries = 0;
  // Every ReplyWaitMs without the reply counts as a try, whatever else arrives meanwhile; only
  // ReplyWaitMs of silence sends the frame again (other frames mean the controller is talking).
  uint32_t try_start = PcMillis();
  uint32_t heard = try_start;  // the last frame, or the last transmission

  SendHostFrame(frame);
  for (;;) {
    uint32_t now = PcMillis();
    uint32_t silence_left = ReplyWaitMs - std::min(ReplyWaitMs, now - heard);
    uint32_t try_left = ReplyWaitMs - std::min(ReplyWaitMs, now - try_start);
    WaitForFrame(std::min(silence_left, try_left));
    now = PcMillis();
    const bool silent = FrameCount.load() == 0 && now - heard >= ReplyWaitMs;
    if (silent || (FrameCount.load() == 0 && now - try_start >= ReplyWaitMs)) {
      if (retries >= retransmit_limit) {
        if (abort) LinkAbort();
        return NoReply;
      }
      ++retries;
      try_start = now;
      if (silent) {
        ResendCommandFrame(frame);
        heard = try_start = PcMillis();
      }
      continue;
    }
    if (FrameCount.load() == 0) continue;
    heard = now;
    ReceiveHostFrame();
    int8_t control = static_cast<int8_t>(RxFrame.control);
    bool reply_kind = IsReplyControl(RxFrame.control);
    if (control > 0 && !reply_kind) HoldFrame(RxFrame.data, RxFrame.length, RxFrame.control);
    // Only a reply can be the answer: received text that happens to begin with the mnemonic is
    // held like any other frame.
    if (reply_kind && RxFrame.data[0] == mnemonic[0] && RxFrame.data[1] == mnemonic[1]) break;
  }
  if (RxFrame.error > 0) ErrorBox(" Error ");
  return RxFrame.error;
}

int SendCommand(const uint8_t* frame) {
  return CommandExchange(frame, RetransmitLimit, true);
}

int SendCommandBounded(const uint8_t* frame, int transmissions) {
  return CommandExchange(frame, transmissions > 1 ? transmissions - 1 : 0, false);
}

int SendCommandText(const char* body) {
  uint8_t frame[FrameDataSize + 3];
  size_t length = std::strlen(body);
  if (length > FrameDataSize) length = FrameDataSize;
  frame[0] = SOH;
  frame[1] = CommandControl;
  std::memcpy(frame + 2, body, length);
  frame[2 + length] = ETB;
  return SendCommand(frame);
}

void SendDataFrame(const uint8_t* frame) {
  SendHostFrame(frame);
  DelayMs(DataSettleMs);
  int count = 0;
  uint32_t heard_ms = PcMillis();
  uint32_t answered_ms = heard_ms;  // the last empty poll answer or refusal
  while (count < DataExchangeLimit && PcMillis() - answered_ms < DataExchangeMaxMs) {
    if (FrameCount.load() == 0) {
      DelayMs(PollGapMs);
      SendPoll();
    }
    WaitForFrame(AckWaitMs);
    if (FrameCount.load() != 0) {
      heard_ms = PcMillis();
    } else if (PcMillis() - heard_ms >= SilenceLimitMs) {
      LinkAbort();
    }
    Frame& incoming = TakeNextFrame();
    IncomingFrameHandler(incoming);
    // The poll's empty answer is a command reply and the acknowledgement a status frame; text a
    // station sent that begins the same way is neither.
    const uint8_t* data = incoming.data;
    const bool poll_answer = incoming.control == CommandControl;
    const bool acknowledgement = incoming.control == StatusControl;
    if (poll_answer && data[0] == 'G' && data[1] == 'G' && data[2] == 0) {
      ++count;
      answered_ms = PcMillis();
    } else if (acknowledgement && data[0] == 'X' && data[1] == 'X' && data[2] == 0) {
      break;
    } else if (acknowledgement && data[0] == 'X' && data[1] == 'X') {
      ++count;
      answered_ms = PcMillis();
      SendHostFrame(frame);
      DelayMs(DataSettleMs);
    }
  }
  while (FrameCount.load() != 0) IncomingFrameHandler(TakeNextFrame());
  SendPoll();
  RxFrame.length = 0;
  RxFrame.data[0] = 0;
}

void SendPoll() {
  SendHostFrame(PollFrame);
}

void Settle() {
  const uint32_t began = PcMillis();
  uint32_t idled = began;
  for (;;) {
    uint32_t start = PcMillis();
    for (;;) {
      int byte = RxGetByte();
      if (byte == ':') break;
      uint32_t now = PcMillis();
      uint32_t passed = now - start;
      if (passed > SettleQuietMs) break;
      if (byte == -1) {
        PcIdle(SettleQuietMs + 1 - passed);
        idled = PcMillis();
      } else if (now - idled >= BusyIdleMs) {
        PcIdle(1);
        idled = PcMillis();
      }
    }
    if (RxGetByte() == -1) return;
    if (PcMillis() - began >= SettleLimitMs) LinkAbort(LinkNeverQuiet);
  }
}

void SendBreak() {
  PortBreak(true);
  DelayMs(BreakMs);
  PortBreak(false);
}

void LinkAbort(LinkFault fault) {
  ScrollBackRelease();
  PortClose();
  WinCloseAll();
  uint16_t bx = 0, cx = 0, dx = 0;
  MouseCall(MouseReset, &bx, &cx, &dx);
  VidSetCursorShape(AbortCursor);
  PcScreenStop();
  std::fputs("LINK ERROR...Program Abort", stdout);
  std::fflush(stdout);
  if (fault == LinkNeverQuiet) {
    std::fprintf(stderr,
                 "\nvorlane: the line from %s at %d baud never went quiet. Does it carry noise, "
                 "or is what is there not a PK-232 (another device, another port of a server)?\n",
                 PortDevice(), PortBaud());
  } else {
    std::fprintf(stderr,
                 "\nvorlane: no answer from the PK-232 on %s at %d baud. Is it switched on and "
                 "connected, set to another baud rate, or is another program using the port?\n",
                 PortDevice(), PortBaud());
  }
  std::fflush(stderr);
  PcExit(3);
}

void FramesReset() {
  FramesQueuing = 0;
  RxFrame = Frame{};
  HeldFrames = HeldFrameStore{};
}
