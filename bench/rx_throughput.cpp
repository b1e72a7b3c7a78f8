// Received text in host mode: how fast, and at what CPU cost, text from the controller gets from
// the serial line into the terminal's receive window. A controller of the benchmark's own sits on
// a pseudo-terminal opened like a real port; it answers every general poll with one frame of
// received text on packet channel 0 and acknowledges commands. The program's side is the
// terminal's receive path: SendPoll, WaitForFrame, HandleNextFrame, over and over, into a
// receive window on the page (the page is not shown in a terminal, so this is the link and window
// path alone).
//
// Two runs: paced at the 9600-baud line rate (960 bytes per second), and flat out. Each frame
// carries two lines with its sequence number; after every frame the two rows it wrote are read
// back from the page, so a lost, doubled, reordered or damaged frame fails the run. Prints frames
// per second, kilobytes of text per second and CPU milliseconds per kilobyte (getrusage), for the
// whole process, for the program's side alone (the controller's service thread taken out) and
// for the main thread, and the ratio of CPU per kilobyte paced against flat out. Exit code 1 when
// a run lost or damaged text.
//
//   bench_rx_throughput [seconds per run, default 15]

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/incoming.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/pty.h"
#include "pc/video.h"
#include "ui/window.h"

namespace {

constexpr uint8_t TextControl = 0x30;  // received text, packet channel 0
constexpr uint8_t CommandControl = 0x4F;
constexpr int LineChars = 62;                   // shown characters of one line
constexpr int FrameText = 2 * (LineChars + 2);  // two lines with CR LF: 128 bytes
constexpr int FrameLineBytes = FrameText + 3;   // with SOH, control byte and ETB
constexpr uint32_t AnswerWaitMs = 2000;         // for the answer to one poll
constexpr int LineRateBytesPerS = 960;          // 9600 baud, 10 bits a byte
constexpr double KB = 1024.0;

// The text of line half (0 or 1) of frame sequence: its number, then letters that change with
// both, so a frame shown in the place of another never matches.
void FrameLine(uint32_t sequence, int half, char* line) {
  int at = std::snprintf(line, LineChars + 1, "%010u %c ", sequence, half == 0 ? 'A' : 'B');
  uint32_t mix = sequence * 2654435761u + static_cast<uint32_t>(half) * 40503u;
  for (; at < LineChars; ++at) {
    mix = mix * 1103515245u + 12345u;
    line[at] = static_cast<char>('A' + (mix >> 16) % 26);
  }
  line[LineChars] = '\0';
}

int64_t Microseconds(const timeval& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_usec;
}

int64_t CpuMicroseconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
}

// The controller's side, run by the pseudo-terminal's service thread.
struct Controller {
  // Frame assembly of what the program sends.
  bool in_frame = false;
  bool escaped = false;
  bool have_control = false;
  uint8_t control = 0;
  uint8_t data[64] = {};
  size_t length = 0;

  std::atomic<uint32_t> frames_sent{0};
  std::atomic<uint32_t> polls{0};
  std::atomic<uint32_t> commands{0};
  std::atomic<uint32_t> other_frames{0};
  // CPU time of the service thread, as of its last tick.
  std::atomic<int64_t> thread_cpu_us{0};
};
Controller Peer;

void SendTextFrame() {
  uint8_t frame[FrameLineBytes];
  size_t at = 0;
  frame[at++] = SOH;
  frame[at++] = TextControl;
  uint32_t sequence = Peer.frames_sent.load();
  char line[LineChars + 1];
  for (int half = 0; half < 2; ++half) {
    // Letters and digits only: nothing in the text needs a DLE.
    FrameLine(sequence, half, line);
    std::memcpy(frame + at, line, LineChars);
    at += LineChars;
    frame[at++] = '\r';
    frame[at++] = '\n';
  }
  frame[at++] = ETB;
  Peer.frames_sent.store(sequence + 1);
  PcPtySend(frame, at);
}

void ControllerFrame() {
  if (Peer.control != CommandControl || Peer.length < 2) {
    ++Peer.other_frames;
    return;
  }
  if (Peer.length == 2 && Peer.data[0] == 'G' && Peer.data[1] == 'G') {
    ++Peer.polls;
    SendTextFrame();
    return;
  }
  // Every other command: its mnemonic and status 0.
  ++Peer.commands;
  const uint8_t reply[] = {SOH, CommandControl, Peer.data[0], Peer.data[1], 0, ETB};
  PcPtySend(reply, sizeof reply);
}

void ControllerBytes(const uint8_t* bytes, size_t count, void*) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (Peer.escaped) {
      Peer.escaped = false;
    } else if (byte == SOH) {
      // An unescaped SOH always starts a frame afresh (a retransmission sends two).
      Peer.in_frame = true;
      Peer.have_control = false;
      Peer.length = 0;
      continue;
    } else if (byte == DLE && Peer.in_frame && Peer.have_control) {
      Peer.escaped = true;
      continue;
    } else if (byte == ETB && Peer.in_frame) {
      Peer.in_frame = false;
      if (Peer.have_control) ControllerFrame();
      continue;
    }
    if (!Peer.in_frame) continue;
    if (!Peer.have_control) {
      Peer.control = byte;
      Peer.have_control = true;
    } else if (Peer.length < sizeof Peer.data) {
      Peer.data[Peer.length++] = byte;
    }
  }
}

void ControllerTick(uint32_t, void*) {
  Peer.thread_cpu_us.store(CpuMicroseconds(RUSAGE_THREAD));
}

struct Figures {
  double wall_s = 0;
  uint32_t frames = 0;  // shown and checked
  uint32_t unanswered = 0;
  uint32_t sent = 0;
  int64_t process_us = 0;
  int64_t controller_us = 0;
  int64_t main_us = 0;
  char fault[200] = "";

  double TextKb() const { return frames * FrameText / KB; }
  double ProgramMsPerKb() const { return (process_us - controller_us) / 1000.0 / TextKb(); }
};

// The two rows frame sequence has just written, read back from the page: its lines in full and
// blanks after them. Returns false with a description in fault when they are not there.
bool FrameShown(uint32_t sequence, char* fault, size_t fault_len) {
  const TextWindow& w = *ReceiveWindow;
  if (w.cur_col != 0 || w.cur_row < 2) {
    std::snprintf(fault, fault_len, "frame %u: the cursor is at (%d, %d), not at a line start",
                  sequence, w.cur_row, w.cur_col);
    return false;
  }
  const VideoBuffer& page = VideoPage();
  char line[LineChars + 1];
  for (int half = 0; half < 2; ++half) {
    FrameLine(sequence, half, line);
    const VideoCell* row = page.cells[w.top + w.cur_row - 2 + half] + w.left;
    for (int col = 0; col < w.width; ++col) {
      uint8_t want = col < LineChars ? static_cast<uint8_t>(line[col]) : ' ';
      if (row[col].ch != want) {
        char shown[VideoColumns + 1];
        for (int c = 0; c < w.width; ++c) shown[c] = static_cast<char>(row[c].ch);
        shown[w.width] = '\0';
        std::snprintf(fault, fault_len, "frame %u, line %d, column %d: the window shows \"%s\"",
                      sequence, half, col, shown);
        return false;
      }
    }
  }
  return true;
}

// The first frame of a screen also writes "Channel 0:" and its line end above its text.
bool HeaderShown(char* fault, size_t fault_len) {
  const VideoCell* row = VideoPage().cells[ReceiveWindow->top] + ReceiveWindow->left;
  char header[11];
  for (int c = 0; c < 10; ++c) header[c] = static_cast<char>(row[c].ch);
  header[10] = '\0';
  if (std::strcmp(header, "Channel 0:") == 0) return true;
  std::snprintf(fault, fault_len, "the first row shows \"%s\", not the channel header", header);
  return false;
}

// Takes in every frame waiting; false once a frame was not shown as sent.
bool TakeFrames(Figures* f) {
  while (FrameCount.load() != 0) {
    HandleNextFrame();
    if (RxFrame.control != TextControl) {
      std::snprintf(f->fault, sizeof f->fault, "after %u frames: a frame with control byte %02X",
                    f->frames, RxFrame.control);
      return false;
    }
    if (f->frames == 0 && !HeaderShown(f->fault, sizeof f->fault)) return false;
    if (!FrameShown(f->frames, f->fault, sizeof f->fault)) return false;
    ++f->frames;
  }
  return true;
}

// One run against a fresh controller paced at pace bytes per second (0: flat out).
Figures RunAt(int pace, int seconds) {
  Figures f;
  Peer.frames_sent.store(0);
  Peer.polls.store(0);
  Peer.commands.store(0);
  Peer.other_frames.store(0);
  Peer.in_frame = Peer.escaped = Peer.have_control = false;

  PtyPeer peer;
  peer.on_bytes = ControllerBytes;
  peer.on_tick = ControllerTick;
  char path[256];
  if (PcPtyStart(peer, path, sizeof path, pace) != 0) {
    std::snprintf(f.fault, sizeof f.fault, "cannot open a pseudo-terminal");
    return f;
  }
  std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "%s", path);
  PortOpen(0x3F8);
  PortConfigure(115200 / 9600);
  if (SendCommandText("HPY") != 0 || Peer.commands.load() != 1) {
    std::snprintf(f.fault, sizeof f.fault, "the controller did not acknowledge HP Y");
  }

  // A fresh receive window: the channel header comes with the first frame, as on a new screen.
  WinClear(ReceiveWindow);
  WinGoto(ReceiveWindow, 0, 0);
  LastShownChannel = NoChannel;

  // Let the tick record where the service thread's CPU time starts.
  DelayMs(30);
  const int64_t process_start = CpuMicroseconds(RUSAGE_SELF);
  const int64_t main_start = CpuMicroseconds(RUSAGE_THREAD);
  const int64_t controller_start = Peer.thread_cpu_us.load();
  const auto wall_start = std::chrono::steady_clock::now();
  const uint32_t start_ms = PcMillis();
  bool ok = f.fault[0] == '\0';
  while (ok && PcMillis() - start_ms < static_cast<uint32_t>(seconds) * 1000) {
    SendPoll();
    WaitForFrame(AnswerWaitMs);
    if (FrameCount.load() == 0) {
      ++f.unanswered;
      continue;
    }
    ok = TakeFrames(&f);
  }
  // What is still on its way when the time is up is taken in too.
  const uint32_t drain_start = PcMillis();
  while (ok && f.frames < Peer.frames_sent.load() && PcMillis() - drain_start < AnswerWaitMs) {
    WaitForFrame(AnswerWaitMs);
    ok = TakeFrames(&f);
  }
  f.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  f.process_us = CpuMicroseconds(RUSAGE_SELF) - process_start;
  f.main_us = CpuMicroseconds(RUSAGE_THREAD) - main_start;
  DelayMs(30);  // a tick after the end, for the service thread's time
  f.controller_us = Peer.thread_cpu_us.load() - controller_start;
  f.sent = Peer.frames_sent.load();

  PortClose();
  PcPtyStop();
  if (ok && f.frames != f.sent) {
    std::snprintf(f.fault, sizeof f.fault, "the controller sent %u frames, %u were shown", f.sent,
                  f.frames);
  }
  if (ok && f.frames == 0) std::snprintf(f.fault, sizeof f.fault, "no frame arrived");
  return f;
}

void Report(const char* name, const Figures& f) {
  double kb = f.TextKb();
  std::printf("%s: %u frames of %d bytes in %.2f s\n", name, f.frames, FrameText, f.wall_s);
  if (f.frames == 0) return;
  std::printf("  %.1f frames/s, %.2f KB/s of text, %.0f line bytes/s\n", f.frames / f.wall_s,
              kb / f.wall_s, f.frames * static_cast<double>(FrameLineBytes) / f.wall_s);
  std::printf(
      "  CPU per KB of text: %.3f ms process, %.3f ms program (main thread %.3f ms), %.3f ms the "
      "controller's thread\n",
      f.process_us / 1000.0 / kb, f.ProgramMsPerKb(), f.main_us / 1000.0 / kb,
      f.controller_us / 1000.0 / kb);
  std::printf("  CPU per wall second: %.4f process, %.4f program\n", f.process_us / 1e6 / f.wall_s,
              (f.process_us - f.controller_us) / 1e6 / f.wall_s);
  std::printf(
      "  check: the controller sent %u frames, %u shown in order and in full; %u polls "
      "unanswered\n",
      f.sent, f.frames, f.unanswered);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 15;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: bench_rx_throughput [seconds per run, above 0]\n");
    return 2;
  }
  ColourSchemeSelect(false);
  ScreenInit(Colour(SlotRxText), false);
  SetScreenGeometry();
  CurrentMode = ModePacket;
  ReceiveWindow = WinOpen(0, 0, RxRows, VideoColumns, 0, Colour(SlotRxText), Colour(SlotRxText));

  Figures paced = RunAt(LineRateBytesPerS, seconds);
  Figures flat = RunAt(0, seconds);

  std::printf("receive window of %d rows, %d s per run\n", RxRows, seconds);
  Report("paced at 960 bytes/s (9600 baud)", paced);
  Report("flat out", flat);
  bool ok = true;
  for (const Figures* f : {&paced, &flat}) {
    if (f->fault[0] != '\0') {
      std::printf("FAILED (%s): %s\n", f == &paced ? "paced" : "flat out", f->fault);
      ok = false;
    }
  }
  if (ok) {
    std::printf("CPU per KB paced / flat out: %.1f (program), %.1f (process)\n",
                paced.ProgramMsPerKb() / flat.ProgramMsPerKb(),
                (paced.process_us / paced.TextKb()) / (flat.process_us / flat.TextKb()));
  }
  WinCloseAll();
  return ok ? 0 : 1;
}
