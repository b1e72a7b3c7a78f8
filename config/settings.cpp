/*
 * Holds the settings and screen state, and keeps the scroll-back as a ring of fixed-width lines in
 * one heap block. Adding writes at the ring's end, reading turns an age-ordered index into a slot,
 * and resizing copies through that reader before it swaps blocks. Without a block, adding does
 * nothing and reading gives nullptr.
 */
#include "config/settings.h"

#include <cstdlib>
#include <cstring>

ProgramSettings ProgramConfig;

bool Want43Lines = false;
int16_t MailOverride = -1;
char StationDevice[256] = "";

int ScreenRows = 25;
int RxRows = 15;
int TxRows = 5;

int CurrentMode = ModePacket;

ScrollBack ScrollBackStore;

// Reads ScreenRows and ProgramConfig, so both must be set first. With the built-in values 25 rows
// give 15 and 5, and 43 rows give 28 and 10.
void SetScreenGeometry() {
  RxRows = ScreenRows == 43 ? ProgramConfig.rx_rows_43 : ProgramConfig.rx_rows_25;
  TxRows = ScreenRows - RxRows - 5;
}

void ScrollBackAllocate(int size) {
  ScrollBackRelease();
  if (size < 1) return;
  const size_t cells = static_cast<size_t>(size) * ScrollBackWidth;
  ScrollBackStore.lines = static_cast<VideoCell*>(std::calloc(cells, sizeof(VideoCell)));
  if (ScrollBackStore.lines == nullptr) return;  // the program runs on without a scroll-back
  ScrollBackStore.size = size;
}

void ScrollBackRelease() {
  std::free(ScrollBackStore.lines);
  ScrollBackStore = ScrollBack{};
}

int ScrollBackResize(int lines, void* (*allocate)(size_t count, size_t size)) {
  if (lines < 1) return -1;
  const size_t cells = static_cast<size_t>(lines) * ScrollBackWidth;
  auto* table = static_cast<VideoCell*>(allocate(cells, sizeof(VideoCell)));
  if (table == nullptr) return -1;
  const int used = ScrollBackStore.lines != nullptr ? ScrollBackStore.used : 0;
  const int kept = used < lines ? used : lines;
  for (int i = 0; i < kept; ++i) {
    const VideoCell* line = ScrollBackLine(used - kept + i);
    std::memcpy(table + static_cast<size_t>(i) * ScrollBackWidth, line,
                sizeof(VideoCell) * ScrollBackWidth);
  }
  std::free(ScrollBackStore.lines);
  ScrollBackStore.lines = table;
  ScrollBackStore.size = lines;
  ScrollBackStore.used = kept;
  ScrollBackStore.first = 0;
  return 0;
}

void ScrollBackClear() {
  ScrollBackStore.used = 0;
  ScrollBackStore.first = 0;
}

void ScrollBackAdd(const VideoCell* cells, int count) {
  ScrollBack& s = ScrollBackStore;
  if (s.lines == nullptr || s.size < 1) return;
  int slot = 0;
  if (s.used < s.size) {
    slot = (s.first + s.used) % s.size;
    s.used++;
  } else {
    // A full ring reuses its oldest slot: at size 3 and first 0, slot 0 is overwritten and first
    // becomes 1.
    slot = s.first;
    s.first = (s.first + 1) % s.size;
  }
  VideoCell* line = s.lines + static_cast<size_t>(slot) * ScrollBackWidth;
  const int kept = count < 0 ? 0 : (count > ScrollBackWidth ? ScrollBackWidth : count);
  // The padding takes the last kept cell's colours, so a coloured line keeps its background to the
  // right edge.
  const uint8_t attr = kept > 0 ? cells[kept - 1].attr : 0x07;
  for (int i = 0; i < ScrollBackWidth; ++i) line[i] = i < kept ? cells[i] : VideoCell{' ', attr};
}

const VideoCell* ScrollBackLine(int i) {
  const ScrollBack& s = ScrollBackStore;
  if (s.lines == nullptr || i < 0 || i >= s.used) return nullptr;
  return s.lines + static_cast<size_t>((s.first + i) % s.size) * ScrollBackWidth;
}

void SettingsReset() {
  ProgramConfig = ProgramSettings{};
  Want43Lines = false;
  MailOverride = -1;
  StationDevice[0] = '\0';
  ScreenRows = 25;
  SetScreenGeometry();
  CurrentMode = ModePacket;
  ScrollBackRelease();
}
