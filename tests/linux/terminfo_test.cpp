// What the program really writes to the terminal types its users have: a child process takes a
// pseudo-terminal over under each TERM, paints pages that use every attribute, box lines, text
// scrolling in a window, the cursor moving and changing shape, then the size message, a bell and
// the hand-back; the test reads all of it. Several of these entries ask for delays ("$<5>" in
// the VT100's cursor move, "$<2>" in its attributes) which must never reach the screen as text.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/video.h"
#include "tests/linux/pty_child.h"

namespace {

constexpr int Rows = 25;
constexpr int Cols = 80;

// The entries a user meets: DEC terminals and their emulations, the console, xterm and its
// colour variant, the multiplexers, rxvt and PuTTY (from ncurses-base and ncurses-term).
const char* const TermTypes[] = {
    "vt100",  "vt102",           "vt220",         "linux",        "xterm", "xterm-256color",
    "screen", "screen-256color", "tmux-256color", "rxvt-unicode", "putty",
};

void Fill(VideoBuffer* page, int row, const char* text, uint8_t attr) {
  for (int col = 0; col < Cols; col++) {
    page->cells[row][col] = VideoCell{static_cast<uint8_t>(text[col % std::strlen(text)]), attr};
  }
}

// The child: paints the pages under term and gives the terminal back.
[[noreturn]] void PaintUnder(const char* term) {
  setenv("TERM", term, 1);
  unsetenv("NO_COLOR");
  unsetenv("TMUX");
  unsetenv("STY");
  char error[256];
  if (TermStart(error, sizeof error) != 0) {
    std::fprintf(stderr, "%s\n", error);
    _exit(2);
  }
  VideoBuffer& page = VideoPage();
  for (int row = 0; row < Rows; row++) Fill(&page, row, " ", 0x07);
  const char title[] = "first page painted";
  for (int col = 0; title[col] != '\0'; col++) {
    page.cells[0][col] = VideoCell{static_cast<uint8_t>(title[col]), 0x07};
  }
  // Every attribute, blink and bright background included, on the lower rows.
  for (int n = 0; n < 256; n++) {
    page.cells[20 + n / Cols][n % Cols] =
        VideoCell{static_cast<uint8_t>('A' + n % 26), static_cast<uint8_t>(n)};
  }
  // A bordered box and a divider of double lines.
  Fill(&page, 15, "\xCD", 0x1F);
  page.cells[3][10] = VideoCell{0xC9, 0x1E};
  page.cells[3][40] = VideoCell{0xBB, 0x1E};
  page.cells[6][10] = VideoCell{0xC8, 0x1E};
  page.cells[6][40] = VideoCell{0xBC, 0x1E};
  ScreenRender();
  // Text scrolling up in a window of rows 1 to 14, a line at a time, the cursor at its end.
  for (int line = 0; line < 40; line++) {
    std::memmove(page.cells[1], page.cells[2], sizeof page.cells[0] * 13);
    char text[32];
    std::snprintf(text, sizeof text, "received line %02d ", line);
    Fill(&page, 14, " ", 0x07);
    for (int col = 0; text[col] != '\0'; col++)
      page.cells[14][col] = VideoCell{static_cast<uint8_t>(text[col]),
                                      static_cast<uint8_t>(line % 3 == 0 ? 0x0F : 0x07)};
    page.cursor_row = 14;
    page.cursor_col = static_cast<int>(std::strlen(text));
    page.cursor_shape = line % 3 == 0 ? CursorBlock : CursorUnderline;
    ScreenRender();
  }
  // The cursor hidden, moved about and shown again; a row cleared to blanks.
  page.cursor_shape = CursorHidden;
  ScreenRender();
  Fill(&page, 22, " ", 0x07);
  page.cursor_row = 24;
  page.cursor_col = 79;
  page.cursor_shape = CursorUnderline;
  ScreenRender();
  TermShowMessage("VORLANE needs a terminal of at least 80x25");
  TermBell();
  ScreenInvalidate();
  ScreenRender();
  TermStop();
  _exit(0);
}

TEST(TerminalTypes, NoPaddingMarkIsWrittenAsText) {
  for (const char* term : TermTypes) {
    std::string bytes;
    int status = 0;
    ASSERT_TRUE(RunInPty(
        Rows, Cols, [&] { PaintUnder(term); }, &bytes, &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << term << ": " << bytes;
    // The pages did go out: the first page's text and the message are there.
    EXPECT_NE(bytes.find("first page painted"), std::string::npos) << term;
    EXPECT_NE(bytes.find("at least 80x25"), std::string::npos) << term;
    size_t mark = bytes.find("$<");
    EXPECT_EQ(mark, std::string::npos)
        << term << " wrote a padding mark: "
        << bytes.substr(mark == std::string::npos ? 0 : (mark > 20 ? mark - 20 : 0), 40);
  }
}

}  // namespace
