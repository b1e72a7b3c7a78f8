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

// The first entry starts empty and the count at 0; lines are added by whoever fills the store.
void ScrollBackAllocate(int size) {
  ScrollBackRelease();
  if (size < 1) return;
  ScrollBackStore.lines =
      static_cast<char**>(std::calloc(static_cast<size_t>(size), sizeof(char*)));
  if (ScrollBackStore.lines == nullptr) return;  // the program runs on without a scroll-back
  ScrollBackStore.size = size;
  ScrollBackStore.used = 0;
}

// Every stored line from the last to the first, then the array.
void ScrollBackRelease() {
  if (ScrollBackStore.lines == nullptr) return;
  for (int i = ScrollBackStore.size - 1; i >= 0; --i) {
    std::free(ScrollBackStore.lines[i]);
    ScrollBackStore.lines[i] = nullptr;
  }
  std::free(ScrollBackStore.lines);
  ScrollBackStore = ScrollBack{};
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
