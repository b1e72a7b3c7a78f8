#include "config/settings.h"

#include <cstdlib>
#include <cstring>

ProgramSettings ProgramConfig;

bool Want43Lines = false;
int16_t MailOverride = -1;

int ScreenRows = 25;
int RxRows = 15;
int TxRows = 5;

int CurrentMode = ModePacket;

ScrollBack ScrollBackStore;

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
    slot = s.first;
    s.first = (s.first + 1) % s.size;
  }
  VideoCell* line = s.lines + static_cast<size_t>(slot) * ScrollBackWidth;
  const int kept = count < 0 ? 0 : (count > ScrollBackWidth ? ScrollBackWidth : count);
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
  ScreenRows = 25;
  SetScreenGeometry();
  CurrentMode = ModePacket;
  ScrollBackRelease();
}
