// The file viewer on a large file, on the headless platform: the time from ViewFile to the first
// page, to the last page (End), and to a search hit, and the memory the viewing took. Prints one
// line "first_ms end_ms search_ms hwm_before_kb hwm_after_kb screen_lines". Run by
// bench/viewer_vs_less.py, which compares it with less on the same file.
//
//   bench_viewer_headless FILE NEEDLE EXPECTED_LAST_ROW_PREFIX

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "config/colours.h"
#include "files/lineindex.h"
#include "files/viewer.h"
#include "pc/headless/headless.h"
#include "ui/keys.h"
#include "ui/window.h"

using Clock = std::chrono::steady_clock;

static long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

static double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE NEEDLE LAST_ROW_PREFIX\n", argv[0]);
    return 2;
  }
  HeadlessReset();
  HeadlessSetIdleLimit(600000);
  ColourSchemeSelect(false);
  ScreenInit(0x07, false);
  std::snprintf(ViewSearchText, sizeof ViewSearchText, "%s", argv[2]);
  std::string last_prefix = argv[3];
  long hwm_before = StatusKb("VmHWM:");

  Clock::time_point start{}, first{}, end_start{}, end_done{}, search_start{}, search_done{};
  bool end_ok = false, search_ok = false;
  std::string found_row;
  HeadlessPushAction([&] { first = Clock::now(); });
  HeadlessPushAction([&] { end_start = Clock::now(); });
  HeadlessPushScan(ScanEnd);
  HeadlessPushAction([&] {
    end_done = Clock::now();
    end_ok = HeadlessRowText(24).rfind(last_prefix, 0) == 0;
  });
  HeadlessPushScan(ScanHome);
  HeadlessPushAction([&] { search_start = Clock::now(); });
  HeadlessPushScan(ScanF3);
  HeadlessPushScan(ScanDown);  // "Search Next"
  HeadlessPushKeys("\r");
  HeadlessPushDelay(1);
  HeadlessPushAction([&] {
    search_done = Clock::now();
    for (int row = 1; row <= 24; ++row) {
      if (HeadlessRowText(row).find(argv[2]) != std::string::npos) {
        search_ok = true;
        found_row = HeadlessRowText(row);
      }
    }
  });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  start = Clock::now();
  int result = ViewFile(argv[1]);
  long hwm_after = StatusKb("VmHWM:");
  if (result != ViewShown || !end_ok || !search_ok) {
    std::fprintf(stderr, "viewer: result %d, last page %s, search %s\n", result,
                 end_ok ? "ok" : "wrong", search_ok ? "found" : "not found");
    return 1;
  }
  // The screen lines of the file, for the memory per line.
  std::FILE* file = std::fopen(argv[1], "rb");
  LineIndex index;
  LineIndexExtend(&index, file, SIZE_MAX, false);
  std::fclose(file);
  std::printf("%.2f %.2f %.2f %ld %ld %zu %zu\n", Ms(start, first), Ms(end_start, end_done),
              Ms(search_start, search_done), hwm_before, hwm_after, LineIndexCount(index),
              LineIndexMemory(index));
  return 0;
}
