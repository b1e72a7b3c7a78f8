// Floods the text page with received-looking text, scrolling a window region line by line as the
// terminal screen does, while the real renderer paints it into a pseudo-terminal whose output is
// counted. Shows what a megabyte of text costs in bytes sent to the terminal and in CPU time, and
// that the output stays bounded however fast the text comes, because the renderer paints at a
// bounded rate. For comparison the same text is painted once per line.
//
// Run: build/bench_render_flood [megabytes]   (figures go to standard error)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/pty.h"
#include "pc/system.h"
#include "pc/video.h"

static std::atomic<uint64_t> TerminalBytes{0};

// The receive window of the mode terminal in 25-line mode: rows 0 to 14, full width.
static constexpr int WindowTop = 0;
static constexpr int WindowRows = 15;
static constexpr uint8_t WindowAttr = 0x02;

static void ScrollWindowAndWrite(const char* line, int length) {
  VideoBuffer& page = VideoPage();
  std::memmove(&page.cells[WindowTop][0], &page.cells[WindowTop + 1][0],
               sizeof(page.cells[0]) * (WindowRows - 1));
  VideoCell* row = page.cells[WindowTop + WindowRows - 1];
  for (int col = 0; col < VideoColumns; col++) {
    row[col] = VideoCell{static_cast<uint8_t>(col < length ? line[col] : ' '), WindowAttr};
  }
  page.cursor_row = WindowTop + WindowRows - 1;
  page.cursor_col = std::min(length, VideoColumns - 1);
}

// A line of text as a station might send it, different every time.
static int MakeLine(uint64_t number, char* line) {
  static const char* const Words[] = {"CQ",  "DE",  "KB2ABC", "QTH", "NEW YORK",
                                      "RST", "599", "NAME",   "JOE", "PSE",
                                      "K",   "73",  "TNX",    "FER", "QSO"};
  int length = std::snprintf(line, 81, "%06llu ", static_cast<unsigned long long>(number));
  for (uint64_t word = number; length < 72; word = word * 7 + 3) {
    length += std::snprintf(line + length, 81 - length, "%s ", Words[word % 15]);
  }
  return std::min(length, 79);
}

static void WaitForQuiet() {
  // Let the pseudo-terminal's reader catch up with what was written.
  uint64_t before = 0;
  do {
    before = TerminalBytes.load();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) PcIdle(20);
  } while (TerminalBytes.load() != before);
}

struct Figures {
  double text_mb = 0;
  uint64_t terminal_bytes = 0;
  double cpu_s = 0;
  double wall_s = 0;
};

// Floods lines of text; with per_line set the page is painted after every line, otherwise the
// program just polls the keyboard between lines, as the terminal loop does.
static Figures Flood(uint64_t lines, bool per_line) {
  WaitForQuiet();
  uint64_t bytes_before = TerminalBytes.load();
  std::clock_t cpu_before = std::clock();
  auto wall_before = std::chrono::steady_clock::now();
  uint64_t text_bytes = 0;
  char line[96];
  for (uint64_t i = 0; i < lines; i++) {
    int length = MakeLine(i, line);
    text_bytes += static_cast<uint64_t>(length) + 2;  // and its CR LF
    ScrollWindowAndWrite(line, length);
    if (per_line) {
      VideoFlush();
    } else {
      KeyEvent key;
      PcKeyPoll(&key);
    }
  }
  VideoFlush();
  Figures figures;
  figures.cpu_s = static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC;
  figures.wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  WaitForQuiet();
  figures.terminal_bytes = TerminalBytes.load() - bytes_before;
  figures.text_mb = static_cast<double>(text_bytes) / (1024.0 * 1024.0);
  return figures;
}

static void Report(const char* name, const Figures& f) {
  std::fprintf(stderr,
               "%-22s text %7.2f MB in %6.2f s wall, %6.2f s CPU: %9.0f terminal bytes per MB of "
               "text, %6.3f CPU s per MB, %8.0f terminal bytes per second\n",
               name, f.text_mb, f.wall_s, f.cpu_s,
               static_cast<double>(f.terminal_bytes) / f.text_mb, f.cpu_s / f.text_mb,
               static_cast<double>(f.terminal_bytes) / f.wall_s);
}

int main(int argc, char** argv) {
  double megabytes = argc > 1 ? std::atof(argv[1]) : 8.0;
  if (megabytes <= 0) megabytes = 8.0;
  setenv("TERM", "xterm-256color", 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);

  PtyPeer peer;
  peer.on_bytes = [](const uint8_t*, size_t count, void*) { TerminalBytes += count; };
  char path[256];
  if (PcPtyStart(peer, path, sizeof path, 0) != 0) {
    std::fprintf(stderr, "render_flood: cannot open a pseudo-terminal\n");
    return 1;
  }
  // The program's terminal is the pseudo-terminal: what the renderer sends is what gets counted.
  if (std::freopen(path, "r", stdin) == nullptr || std::freopen(path, "w", stdout) == nullptr) {
    std::fprintf(stderr, "render_flood: cannot open %s\n", path);
    return 1;
  }
  if (PcScreenStart() != 0) return 1;
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < VideoColumns; col++) VideoPage().cells[row][col] = {' ', 0x07};
  }
  VideoFlush();

  const uint64_t line_bytes = 74;  // about what MakeLine gives, with CR LF
  uint64_t lines = static_cast<uint64_t>(megabytes * 1024 * 1024 / line_bytes);
  Figures coalesced = Flood(lines, false);
  Figures per_line = Flood(std::min<uint64_t>(lines, 20000), true);

  PcScreenStop();
  PcPtyStop();
  Report("painted as it waits", coalesced);
  Report("painted every line", per_line);
  // A full repaint of the page is the most one paint can send; paints are at least 30 ms apart.
  std::fprintf(stderr,
               "bounded: %.0f terminal bytes per second while flooded, against %.0f when every "
               "line is painted (%.1f times less)\n",
               static_cast<double>(coalesced.terminal_bytes) / coalesced.wall_s,
               static_cast<double>(per_line.terminal_bytes) / per_line.wall_s,
               (static_cast<double>(per_line.terminal_bytes) / per_line.text_mb) /
                   (static_cast<double>(coalesced.terminal_bytes) / coalesced.text_mb));
  return 0;
}
