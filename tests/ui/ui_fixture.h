#pragma once
// What the screen toolkit's tests share: a fresh headless platform with the base window open, and
// ways to read cells and attributes of the page back as raw code page 437 bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/window.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    HeadlessSetIdleLimit(5000);
    ProgramConfig = ProgramSettings{};
    ColourSchemeSelect(false);
    MailboxOpen = false;
    QuietErrors = false;
    RxFrame = Frame{};
    ScreenInit(7, false);
  }
  void TearDown() override { WinCloseAll(); }
};

inline VideoCell& CellAt(int row, int col) {
  return VideoPage().cells[row][col];
}

// n characters of a row from col, as bytes.
inline std::string Chars(int row, int col, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(CellAt(row, col + i).ch);
  return text;
}

inline bool AllAttr(int row, int col, int n, uint8_t attr) {
  for (int i = 0; i < n; ++i)
    if (CellAt(row, col + i).attr != attr) return false;
  return true;
}

// Every cell of the page different from its neighbours, in character and attribute.
inline void FillPattern() {
  VideoBuffer& page = VideoPage();
  for (int r = 0; r < VideoMaxRows; ++r)
    for (int c = 0; c < VideoColumns; ++c)
      page.cells[r][c] = VideoCell{static_cast<uint8_t>('!' + (r * 7 + c) % 90),
                                   static_cast<uint8_t>((r * 13 + c * 3) % 256)};
}

inline std::vector<VideoCell> Snapshot() {
  const VideoBuffer& page = VideoPage();
  return std::vector<VideoCell>(&page.cells[0][0], &page.cells[0][0] + VideoMaxRows * VideoColumns);
}

inline void ExpectPageEquals(const std::vector<VideoCell>& before) {
  std::vector<VideoCell> now = Snapshot();
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == before[i]) continue;
    ADD_FAILURE() << "cell (" << i / VideoColumns << ", " << i % VideoColumns << ") is '"
                  << now[i].ch << "'/" << int{now[i].attr} << ", was '" << before[i].ch << "'/"
                  << int{before[i].attr};
    return;
  }
}

inline KeyEvent Char(uint8_t ch) {
  return KeyEvent{ch, 0};
}
inline KeyEvent Ext(uint8_t scan) {
  return KeyEvent{0, scan};
}
inline void PushKeys(const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) HeadlessPushKey(k);
}
