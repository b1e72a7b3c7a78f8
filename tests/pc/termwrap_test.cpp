// The size message broken into lines for a terminal too small for the page: words whole, the
// lines within the width, nothing of the text lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pc/termsize.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TermWrap, LinesBreakAtBlanks) {
  const struct {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"ab cd", 2, {"ab", "cd"}},
      {"ab cd", 5, {"ab cd"}},
      {"ab cd ef", 6, {"ab cd", "ef"}},
      {"ab  cd", 3, {"ab", "cd"}},                    // the blanks at the break go
      {"a terminal of", 9, {"a", "terminal", "of"}},  // not "a termina" / "l of"
      {"abcdefgh ij", 4, {"abcd", "efgh", "ij"}},     // a word wider than the line is cut
      {"one\n\ntwo", 10, {"one", "", "two"}},         // an empty line stays
      {"one\ntwo three", 8, {"one", "two", "three"}},
      {"", 10, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(TermWrapLines(c.text, c.width), c.lines) << c.text;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(TermWrap, TheSizeMessageKeepsEveryWordWhole) {
  const std::string message =
      "VORLANE needs a terminal of at least 80x25; this one is 60x20. Make it larger.\n\nMany "
      "terminals open at 80x24: drag the window's edge down a row, or start the terminal at "
      "80x25 (xterm -geometry 80x25, gnome-terminal --geometry=80x25, PuTTY: Window, Rows 25; "
      "in tmux, a taller window).\n\nPress q or Esc to quit.";
  for (int width : {30, 40, 59, 60, 61, 79}) {
    Lines lines = TermWrapLines(message.c_str(), width);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), width) << width << ": " << line;
      joined += line + "\n";
    }
    // The same words in the same order, each on one line.
    EXPECT_EQ(Words(joined), Words(message)) << width;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2) << width;  // paragraphs stay apart
  }
}

}  // namespace
