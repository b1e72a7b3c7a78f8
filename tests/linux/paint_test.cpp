// The paints on a real terminal: a child process takes a pseudo-terminal over as the program does
// and paints a run of pages (text scrolling in windows, a line being written at a window's foot,
// boxes coming and going, the status changing, the cursor moving and hiding); the test reads
// what it wrote, plays it on a small terminal of its own that moves and scrolls as xterm and tmux
// do (the cursor keys stop at the scroll region's margins, a line feed scrolls at the region's
// foot), and checks after every paint that the screen shows the page and the cursor stands where
// the page has it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/video.h"
#include "tests/linux/pty_child.h"

namespace {

constexpr int Rows = 25;
constexpr int Cols = 80;

// The page after each step of a round, the same in the child and in the test.
class Script {
 public:
  explicit Script(uint32_t seed) : random_(seed) {
    for (int row = 0; row < Rows; row++) {
      for (int col = 0; col < Cols; col++) page_.cells[row][col] = VideoCell{' ', 0x07};
    }
    for (int col = 0; col < Cols; col++) {
      page_.cells[0][col] = VideoCell{static_cast<uint8_t>('A' + col % 26), 0x1E};
      page_.cells[15][col] = VideoCell{0xCD, 0x1F};  // a divider of box lines
    }
    page_.cursor_row = 16;
    page_.cursor_col = 0;
  }

  const VideoBuffer& Page() const { return page_; }

  void Step() {
    switch (Below(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        Receive(1, 14, &rx_col_, Below(40) + 1);
        break;
      case 4:
        Receive(1, 14, &rx_col_, Below(200) + 60);  // several lines at once
        break;
      case 5:
        Receive(16, 19, &tx_col_, Below(30) + 1);
        break;
      case 6:
        for (int n = Below(6); n >= 0; n--) {
          page_.cells[20 + Below(5)][Below(Cols)] =
              VideoCell{static_cast<uint8_t>('0' + Below(10)), Attr()};
        }
        break;
      case 7:
        Box();
        break;
      case 8:
        page_.cursor_shape = Below(3) == 0 ? CursorHidden
                             : Below(2)    ? CursorUnderline
                                           : CursorBlock;
        break;
      default:
        page_.cursor_row = Below(Rows);
        page_.cursor_col = Below(Cols);
        break;
    }
  }

 private:
  int Below(int n) {
    random_ = random_ * 1103515245u + 12345u;
    return static_cast<int>((random_ >> 16) % static_cast<uint32_t>(n));
  }
  uint8_t Attr() {
    static constexpr uint8_t Attrs[] = {0x07, 0x07, 0x0F, 0x1E, 0x2F, 0x70, 0x4E, 0x87};
    return Attrs[Below(8)];
  }

  // Text written into the window of rows top .. bottom as the program's windows do: a row at a
  // time, the window scrolling up when a line ends at its foot. The cursor follows the text.
  void Receive(int top, int bottom, int* col, int count) {
    uint8_t attr = Below(4) == 0 ? Attr() : 0x07;
    for (int n = 0; n < count; n++) {
      bool line_end = *col >= 62 || Below(70) == 0;
      if (line_end) {
        std::memmove(page_.cells[top], page_.cells[top + 1],
                     sizeof page_.cells[0] * static_cast<size_t>(bottom - top));
        for (int c = 0; c < Cols; c++) page_.cells[bottom][c] = VideoCell{' ', 0x07};
        *col = 0;
        continue;
      }
      uint8_t ch = static_cast<uint8_t>(Below(8) == 0    ? ' '
                                        : Below(20) == 0 ? 0xB0 + Below(40)
                                                         : 'a' + Below(26));
      page_.cells[bottom][(*col)++] = VideoCell{ch, attr};
    }
    page_.cursor_row = bottom;
    page_.cursor_col = *col;
  }

  // A box drawn over the screen, or the one there taken away (what it covered comes back).
  void Box() {
    if (box_shown_) {
      for (int row = 5; row < 21; row++) {
        std::memcpy(&page_.cells[row][26], &under_[row][26], sizeof(VideoCell) * 27);
      }
      box_shown_ = false;
      return;
    }
    std::memcpy(under_, page_.cells, sizeof under_);
    for (int row = 5; row < 21; row++) {
      for (int col = 26; col < 53; col++) {
        bool edge = row == 5 || row == 20 || col == 26 || col == 52;
        page_.cells[row][col] =
            VideoCell{static_cast<uint8_t>(edge ? 0xDB : 'a' + (row + col) % 26),
                      static_cast<uint8_t>(edge ? 0x1F : 0x70)};
      }
    }
    box_shown_ = true;
  }

  uint32_t random_;
  VideoBuffer page_;
  VideoCell under_[VideoMaxRows][VideoColumns];
  bool box_shown_ = false;
  int rx_col_ = 0;
  int tx_col_ = 0;
};

// A terminal of the kind the program meets most: what it shows, cell by cell, as UTF-8.
class Terminal {
 public:
  Terminal() { Clear(); }

  // Plays bytes; each checkpoint (an OSC 999 with a number) seen is appended to checkpoints with
  // the screen at that point. Returns false, with the reason in error, on a sequence it does not
  // know.
  bool Play(const std::string& bytes, std::vector<std::pair<int, std::vector<std::string>>>* shots,
            std::vector<std::pair<int, int>>* cursors, std::string* error) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char ch = static_cast<unsigned char>(bytes[i]);
      if (ch == 0x1B) {
        if (i + 1 >= bytes.size()) return Fail(error, "a lone Esc at the end");
        char kind = bytes[i + 1];
        if (kind == '[') {
          size_t end = i + 2;
          while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) end++;
          if (end >= bytes.size()) return Fail(error, "an unfinished CSI");
          if (!Csi(bytes.substr(i + 2, end - i - 2), bytes[end], error)) return false;
          i = end + 1;
        } else if (kind == ']') {
          size_t end = bytes.find('\a', i);
          if (end == std::string::npos) return Fail(error, "an unfinished OSC");
          std::string body = bytes.substr(i + 2, end - i - 2);
          if (body.rfind("999;", 0) == 0) {
            shots->emplace_back(std::atoi(body.c_str() + 4), screen_);
            cursors->emplace_back(row_, col_);
          }
          i = end + 1;
        } else if (kind == '(' || kind == ')') {
          i += 3;
        } else if (kind == '=' || kind == '>' || kind == '7' || kind == '8') {
          i += 2;
        } else if (kind == 'D') {
          Index();
          i += 2;
        } else {
          return Fail(error, std::string("Esc ") + kind);
        }
        continue;
      }
      if (ch == '\r') {
        col_ = 0;
        wrap_ = false;
      } else if (ch == '\n') {
        Index();
      } else if (ch == '\b') {
        if (col_ > 0) col_--;
        wrap_ = false;
      } else if (ch == '\a') {
      } else if (ch < 0x20) {
        return Fail(error, "control byte " + std::to_string(ch));
      } else {
        size_t length = ch < 0x80 ? 1 : ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : 2;
        Put(bytes.substr(i, length));
        i += length;
        continue;
      }
      i++;
    }
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
  }
  std::string& Cell(int row, int col) { return screen_[static_cast<size_t>(row * Cols + col)]; }
  void Clear() { screen_.assign(Rows * Cols, " "); }
  void ScrollUp(int lines) {
    for (int n = 0; n < lines; n++) {
      for (int row = top_; row < bottom_; row++) {
        for (int col = 0; col < Cols; col++) Cell(row, col) = Cell(row + 1, col);
      }
      for (int col = 0; col < Cols; col++) Cell(bottom_, col) = " ";
    }
  }
  void Index() {
    if (row_ == bottom_) {
      ScrollUp(1);
    } else if (row_ < Rows - 1) {
      row_++;
    }
    wrap_ = false;
  }
  void Put(const std::string& ch) {
    if (wrap_) {
      col_ = 0;
      Index();
    }
    Cell(row_, col_) = ch;
    if (col_ == Cols - 1) {
      wrap_ = true;
    } else {
      col_++;
    }
  }
  bool Csi(const std::string& params, char final, std::string* error) {
    bool private_mode = !params.empty() && (params[0] == '?' || params[0] == '>');
    bool intermediate = params.find(' ') != std::string::npos;
    if (private_mode || intermediate) {
      if (final == 'h' || final == 'l' || final == 'q' || final == 'c') return true;
      return Fail(error, "CSI " + params + final);
    }
    std::vector<int> n;
    for (size_t at = 0; at <= params.size();) {
      size_t semi = params.find(';', at);
      if (semi == std::string::npos) semi = params.size();
      n.push_back(semi > at ? std::atoi(params.substr(at, semi - at).c_str()) : 0);
      at = semi + 1;
    }
    auto arg = [&n](size_t k, int fallback) { return k < n.size() && n[k] > 0 ? n[k] : fallback; };
    wrap_ = false;
    switch (final) {
      case 'H':
        row_ = std::min(arg(0, 1), Rows) - 1;
        col_ = std::min(arg(1, 1), Cols) - 1;
        return true;
      case 'A':
        row_ = std::max(row_ - arg(0, 1), row_ >= top_ ? top_ : 0);
        return true;
      case 'B':
        row_ = std::min(row_ + arg(0, 1), row_ <= bottom_ ? bottom_ : Rows - 1);
        return true;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), Cols - 1);
        return true;
      case 'D':
        col_ = std::max(col_ - arg(0, 1), 0);
        return true;
      case 'd':
        row_ = std::min(arg(0, 1), Rows) - 1;
        return true;
      case 'G':
        col_ = std::min(arg(0, 1), Cols) - 1;
        return true;
      case 'r':
        top_ = arg(0, 1) - 1;
        bottom_ = std::min(arg(1, Rows), Rows) - 1;
        row_ = col_ = 0;
        return true;
      case 'S':
        ScrollUp(arg(0, 1));
        return true;
      case 'J':
        if (n[0] == 2) {
          Clear();
        } else if (n[0] == 0) {
          for (int col = col_; col < Cols; col++) Cell(row_, col) = " ";
          for (int row = row_ + 1; row < Rows; row++) {
            for (int col = 0; col < Cols; col++) Cell(row, col) = " ";
          }
        } else {
          return Fail(error, "CSI " + params + final);
        }
        return true;
      case 'K':
        if (n[0] != 0) return Fail(error, "CSI " + params + final);
        for (int col = col_; col < Cols; col++) Cell(row_, col) = " ";
        return true;
      case 'm':
      case 'h':
      case 'l':
      case 't':
        return true;
      default:
        return Fail(error, "CSI " + params + final);
    }
  }

  std::vector<std::string> screen_;
  int row_ = 0;
  int col_ = 0;
  int top_ = 0;
  int bottom_ = Rows - 1;
  bool wrap_ = false;
};

constexpr int Steps = 400;

// The child: takes the pseudo-terminal over and paints every step, a checkpoint after each.
[[noreturn]] void PaintSteps(uint32_t seed) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  unsetenv("TMUX");
  unsetenv("STY");
  char error[256];
  if (TermStart(error, sizeof error) != 0) {
    std::fprintf(stderr, "%s\n", error);
    _exit(2);
  }
  Script script(seed);
  for (int step = 0; step < Steps; step++) {
    script.Step();
    VideoPage() = script.Page();
    ScreenRender();
    char mark[32];
    int length = std::snprintf(mark, sizeof mark, "\033]999;%d\a", step);
    if (write(STDOUT_FILENO, mark, static_cast<size_t>(length)) != length) _exit(3);
  }
  TermStop();
  _exit(0);
}

std::string Shown(const VideoCell& cell) {
  std::string text;
  Cp437AppendUtf8(&text, cell.ch);
  return text;
}

TEST(TerminalPaint, EveryPaintLeavesThePageOnTheScreen) {
  for (uint32_t seed : {1u, 7u, 1234u}) {
    std::string bytes;
    int status = 0;
    ASSERT_TRUE(RunInPty(
        Rows, Cols, [&] { PaintSteps(seed); }, &bytes, &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed << ": " << bytes;

    Terminal terminal;
    std::vector<std::pair<int, std::vector<std::string>>> shots;
    std::vector<std::pair<int, int>> cursors;
    std::string error;
    ASSERT_TRUE(terminal.Play(bytes, &shots, &cursors, &error)) << "seed " << seed << ": " << error;
    ASSERT_EQ(shots.size(), static_cast<size_t>(Steps)) << "seed " << seed;
    Script script(seed);
    for (int step = 0; step < Steps; step++) {
      script.Step();
      const VideoBuffer& page = script.Page();
      ASSERT_EQ(shots[static_cast<size_t>(step)].first, step);
      const std::vector<std::string>& screen = shots[static_cast<size_t>(step)].second;
      for (int row = 0; row < Rows; row++) {
        for (int col = 0; col < Cols; col++) {
          ASSERT_EQ(screen[static_cast<size_t>(row * Cols + col)], Shown(page.cells[row][col]))
              << "seed " << seed << " step " << step << " row " << row << " col " << col;
        }
      }
      if (page.cursor_shape != CursorHidden) {
        EXPECT_EQ(cursors[static_cast<size_t>(step)],
                  std::make_pair(page.cursor_row, page.cursor_col))
            << "seed " << seed << " step " << step;
      }
    }
  }
}

}  // namespace
