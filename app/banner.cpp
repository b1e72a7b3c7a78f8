// The start-up banner: VORLANE in block letters, eight rows, and a line under them.

#include "app/startup.h"

#include <cstring>

#include "link/frames.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int BannerRows = 10;
constexpr uint8_t BannerAttr = 0x02;  // green on black
constexpr int BlockRows = 8;

// '#' is a full block (code page 437 0xDB); the letters are 9 columns and a gap.
constexpr const char* BlockLetters[BlockRows] = {
    "    ##     ##   #######   ########   ##          ###     ##    ##  ########",
    "    ##     ##  ##     ##  ##     ##  ##         ## ##    ###   ##  ##",
    "    ##     ##  ##     ##  ##     ##  ##        ##   ##   ####  ##  ##",
    "    ##     ##  ##     ##  ########   ##       ##     ##  ## ## ##  ######",
    "     ##   ##   ##     ##  ##   ##    ##       #########  ##  ####  ##",
    "      ## ##    ##     ##  ##    ##   ##       ##     ##  ##   ###  ##",
    "       ###     ##     ##  ##     ##  ##       ##     ##  ##    ##  ##",
    "        #       #######   ##     ##  ######## ##     ##  ##    ##  ########",
};
constexpr const char* BannerLine =
    "        PK-232 host mode terminal  -  packet, AMTOR, RTTY, Morse and PakMail";

void PutBannerRow(TextWindow* w, const char* text) {
  char row[VideoColumns] = {};
  size_t n = std::strlen(text);
  if (n > VideoColumns - 1) n = VideoColumns - 1;
  for (size_t i = 0; i < n; ++i) row[i] = text[i] == '#' ? static_cast<char>(0xDB) : text[i];
  WinGoto(w, 0, 0);
  WinPuts(w, row);
}

}  // namespace

// Each line is written on the window's top row, which then scrolls down one row; the topmost
// block row comes last and stays where it is written.
TextWindow* DrawBanner() {
  TextWindow* w = WinOpen(0, 0, BannerRows, VideoColumns, 0, BannerAttr, BannerAttr);
  MouseHide();
  const char* lines[BlockRows + 1];
  for (int i = 0; i < BlockRows; ++i) lines[i] = BlockLetters[i];
  lines[BlockRows] = BannerLine;
  for (int i = BlockRows; i >= 0; --i) {
    PutBannerRow(w, lines[i]);
    if (i > 0) {
      VidScrollDown(1, w->top, w->left, w->top + w->height - 1, w->left + w->width - 1,
                    w->text_attr);
      DelayMs(3);
    }
  }
  MouseShow();
  return w;
}
