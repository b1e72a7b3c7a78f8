// Frames on their way out, and the two exchanges: a command and its reply, typed data and its
// acknowledgement.
#include "link/frames.h"

#include <algorithm>
#include <cstring>

#include "link/errors.h"
#include "link/serial.h"
#include "link/trace.h"
#include "pc/clock.h"

constexpr uint8_t CommandControl = 0x4F;  // "O"
constexpr uint8_t StatusControl = 0x5F;   // "_": status, and the acknowledgement of data
constexpr uint32_t ReplyWaitMs = 750;     // one wait for a command's reply
constexpr int FurtherTries =
    11;  // 750 ms tries after the first before the controller counts as gone
constexpr uint32_t AckWaitMs = 300;     // one wait in the data exchange
constexpr uint32_t DataSettleMs = 100;  // after a data frame went out
constexpr uint32_t PollGapMs = 5;       // before a poll of the data exchange
constexpr int DataExchangeLimit = 10;   // empty poll answers and refusals together
// A controller that sends nothing at all for as long as a command's tries last is gone.
constexpr uint32_t SilenceLimitMs = ReplyWaitMs * (FurtherTries + 1);
// A data exchange that has had neither an empty poll answer nor an acknowledgement for this long
// (the controller, or the line, sends nothing but other frames) gives up as at its count.
constexpr uint32_t DataExchangeMaxMs = 30000;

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

// Frames (and runs of raw text) on their way into TxRing. Queuing one may wait (a full ring, the
// pauses of a retransmission), and whatever runs from those waits must not queue bytes between
// theirs.
static int FramesQueuing = 0;

bool TxFrameOpen() {
  return FramesQueuing > 0;
}

int AppendFrameData(uint8_t* out, int* fill, int limit, const uint8_t* text, int text_len,
                    bool quoted, bool keep_lone_dle) {
  int kept = 0;
  while (kept < text_len) {
    const uint8_t byte = text[kept];
    const bool pair = !quoted && byte == DLE && kept + 1 < text_len;
    if (!quoted && byte == DLE && !pair && !keep_lone_dle) break;
    const int unit = pair ? 2 : 1;
    const int escape = !pair && !quoted && (byte == SOH || byte == ETB) ? 1 : 0;
    if (*fill + escape + unit > limit) break;
    if (escape != 0) out[(*fill)++] = DLE;
    for (int i = 0; i < unit; ++i) out[(*fill)++] = text[kept + i];
    kept += unit;
    quoted = false;
  }
  return kept;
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

// The command exchange. After the first try and further_tries more of ReplyWaitMs each without
// the reply (the frame sent again after each silent one), the program ends (abort), or the
// exchange returns NoReply.
static int CommandExchange(const uint8_t* frame, int further_tries, bool abort) {
  uint8_t mnemonic[2] = {frame[2], frame[3]};
  std::memcpy(RxFrame.data, "00", 3);
  RxFrame.control = 0;
  int tries = 0;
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
      if (tries >= further_tries) {
        if (abort) LinkAbort();
        return NoReply;
      }
      ++tries;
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
  return CommandExchange(frame, FurtherTries, true);
}

int SendCommandBounded(const uint8_t* frame, int tries) {
  return CommandExchange(frame, tries > 1 ? tries - 1 : 0, false);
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

void FramesReset() {
  FramesQueuing = 0;
  RxFrame = Frame{};
  HeldFrames = HeldFrameStore{};
}
