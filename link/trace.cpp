
/*
 * Turns serial traffic into lines of a text file. Bytes outside frames gather in one RawRun per
 * direction; a frame's begin call raises that direction's flag, which keeps its bytes out of the
 * run until the end call writes the frame as one line. Pending runs are written out before a
 * frame's line, and also on flush and close. The public functions take TraceLock, which is not
 * recursive, so the static helpers that run under it must not call back into them.
 */
#include "link/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "pc/ascii.h"
#include "pc/clock.h"

bool TraceOn = false;

// A run of raw bytes in one direction, written as one line when it ends.
struct RawRun {
  std::string bytes;
  uint32_t start_ms = 0;
  uint32_t last_ms = 0;
};

// Received bytes are traced from the serial line's reader (its thread, or the program's wait),
// sent ones from the program, so everything below is taken under TraceLock.
static std::mutex TraceLock;
static std::FILE* TraceFile = nullptr;
static RawRun RawTx;
static RawRun RawRx;
static bool InTxFrame = false;
static bool InRxFrame = false;
static uint32_t TxFrameStart = 0;
static uint32_t RxFrameStart = 0;
static bool ExitHookSet = false;

static void AppendQuoted(std::string& line, const uint8_t* data, size_t count) {
  line += '"';
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = data[i];
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      line += static_cast<char>(byte);
    } else {
      // Four characters and the terminating NUL: byte 0x0A becomes \x0A.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      line += hex;
    }
  }
  line += '"';
}

// Expects TraceLock to be held. A negative control leaves the field out, which is why it is an
// int: 0x00 is a control byte that has to be printed.
static void WriteLine(uint32_t ms, const char* dir, const char* kind, int control,
                      const uint8_t* data, size_t count, int sync) {
  if (TraceFile == nullptr) return;
  std::string line;
  char head[64];
  std::snprintf(head, sizeof head, "%10u %s %s ", static_cast<unsigned>(ms), dir, kind);
  line += head;
  if (control >= 0) {
    std::snprintf(head, sizeof head, "%02X ", static_cast<unsigned>(control));
    line += head;
  }
  AppendQuoted(line, data, count);
  if (sync > 1) line += " sync=" + std::to_string(sync);
  line += '\n';
  std::fputs(line.c_str(), TraceFile);
}

static void EndRun(RawRun& run, const char* dir) {
  if (run.bytes.empty()) return;
  WriteLine(run.start_ms, dir, "raw", -1, reinterpret_cast<const uint8_t*>(run.bytes.data()),
            run.bytes.size(), 0);
  run.bytes.clear();
}

// Writes tx before rx whichever run began first, so the times in the file need not ascend from
// line to line.
static void EndRuns() {
  EndRun(RawTx, "tx");
  EndRun(RawRx, "rx");
}

// A pause is noticed only when the next byte in the same direction comes; until then the run stays
// in memory unless a frame, a flush or a close ends it.
static void AddRaw(RawRun& run, const char* dir, uint8_t byte) {
  uint32_t now = PcMillis();
  // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x00000010 is 32 ms, the
  // same run. A gap of exactly 100 ms still joins; 101 splits.
  if (!run.bytes.empty() && (now - run.last_ms > RawPauseMs || run.bytes.size() >= RawRunMax)) {
    EndRun(run, dir);
  }
  if (run.bytes.empty()) run.start_ms = now;
  run.bytes += static_cast<char>(byte);
  run.last_ms = now;
}

static void CloseAtExit() {
  TraceClose();
}

int TraceOpen(const char* path) {
  std::lock_guard<std::mutex> hold(TraceLock);
  if (TraceFile != nullptr) std::fclose(TraceFile);
  TraceFile = std::fopen(path, "ae");  // "e": not inherited by the editor or the shell
  TraceOn = TraceFile != nullptr;
  if (!TraceOn) return -1;
  // Has to come before anything is written to the stream, as setvbuf requires.
  std::setvbuf(TraceFile, nullptr, _IOLBF, 0);  // readable while the program runs
  // The hook stays registered across TraceClose, so reopening must not add it again.
  if (!ExitHookSet) {
    std::atexit(CloseAtExit);
    ExitHookSet = true;
  }
  return 0;
}

void TraceClose() {
  std::lock_guard<std::mutex> hold(TraceLock);
  if (TraceFile == nullptr) return;
  EndRuns();
  std::fclose(TraceFile);
  TraceFile = nullptr;
  TraceOn = false;
  InTxFrame = false;
  InRxFrame = false;
}

void TraceFlush() {
  std::lock_guard<std::mutex> hold(TraceLock);
  if (TraceFile == nullptr) return;
  EndRuns();
  std::fflush(TraceFile);
}

void TraceTxByte(uint8_t byte) {
  std::lock_guard<std::mutex> hold(TraceLock);
  if (!InTxFrame) AddRaw(RawTx, "tx", byte);
}

void TraceRxByte(uint8_t byte) {
  std::lock_guard<std::mutex> hold(TraceLock);
  if (!InRxFrame) AddRaw(RawRx, "rx", byte);
}

void TraceTxFrameBegin() {
  std::lock_guard<std::mutex> hold(TraceLock);
  InTxFrame = true;
  TxFrameStart = PcMillis();
}

// Undoes the line coding: 01 4F 48 10 17 17 gives control 4F and the data 48 17, since the DLE
// keeps the first 17 and the last one is the closing ETB.
void TraceTxFrameEnd(const uint8_t* frame, size_t count, bool retry) {
  std::lock_guard<std::mutex> hold(TraceLock);
  InTxFrame = false;
  EndRuns();
  size_t at = 0;
  int sync = 0;
  while (at < count && frame[at] == SOH) {
    ++sync;
    ++at;
  }
  // A frame of SOH bytes alone still counts its last SOH as the control byte.
  if (at == count && at > 0) {
    --at;
    --sync;
  }
  int control = at < count ? frame[at++] : 0;
  std::string data;
  while (at < count) {
    uint8_t byte = frame[at++];
    // An escaped byte is taken unexamined, so it can be SOH, DLE or ETB. An unescaped ETB is
    // dropped only as the very last byte.
    if (byte == DLE && at < count) {
      data += static_cast<char>(frame[at++]);
    } else if (byte != ETB || at < count) {
      data += static_cast<char>(byte);
    }
  }
  WriteLine(TxFrameStart, "tx", retry ? "retry" : "frame", control,
            reinterpret_cast<const uint8_t*>(data.data()), data.size(), retry ? 0 : sync);
}

void TraceRxFrameBegin() {
  std::lock_guard<std::mutex> hold(TraceLock);
  // The SOH that starts the frame was taken as a raw byte on its way through the ring.
  if (!RawRx.bytes.empty()) RawRx.bytes.pop_back();
  EndRuns();
  InRxFrame = true;
  RxFrameStart = PcMillis();
}

void TraceRxFrameEnd(bool complete, uint8_t control, const uint8_t* data, size_t count) {
  std::lock_guard<std::mutex> hold(TraceLock);
  // TraceClose clears the flag, so a frame that was under way at the close leaves no line.
  if (!InRxFrame) return;
  InRxFrame = false;
  WriteLine(RxFrameStart, "rx", complete ? "frame" : "broken", control, data, count, 0);
}
