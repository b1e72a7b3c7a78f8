// The frame receiver: RxRing turned into RxFrame, one frame a call.
#include "link/frames.h"

#include "link/serial.h"
#include "link/trace.h"
#include "pc/clock.h"
#include "pc/system.h"

constexpr uint32_t FrameHuntMs = 100;    // for the SOH, and again for the control byte
constexpr int EmptyReadsAtStart = 17;    // empty reads that end the data phase before any byte
constexpr int EmptyReadsAfterByte = 16;  // ... and after a byte was read
// An uncounted read whose data goes on this long without an ETB is no frame of the controller's
// (a frame's 699 data bytes, every one escaped, with room to spare).
constexpr size_t UncountedDataMax = 2 * FrameDataSize + 16;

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
