/*
 * Judges from environment values whether a resize may be requested, formats that request, and
 * wraps message text, counting bytes rather than display columns.
 */
#include "pc/termsize.h"

#include <cstdio>
#include <cstring>

static bool Set(const char* value) {
  return value != nullptr && value[0] != '\0';
}

static bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool TermTakesResize(const TermEnvironment& env) {
  // Tested first, since a shell inside tmux or screen can still inherit the outer terminal's
  // version variables.
  if (Set(env.tmux) || Set(env.sty)) return false;
  if (StartsWith(env.term, "screen") || StartsWith(env.term, "tmux")) return false;
  if (Set(env.xterm_version) && StartsWith(env.term, "xterm")) return true;
  return Set(env.vte_version);
}

void TermResizeRequest(int rows, int cols, char* out, int out_len) {
  std::snprintf(out, static_cast<size_t>(out_len), "\033[8;%d;%dt", rows, cols);
}

std::vector<std::string> TermWrapLines(const char* text, int width) {
  std::vector<std::string> lines;
  if (text == nullptr) return lines;
  // At least 1, so that each cut consumes a byte and the loop ends.
  const size_t room = width > 0 ? static_cast<size_t>(width) : 1;
  const std::string all = text;
  size_t start = 0;
  for (;;) {
    size_t end = all.find('\n', start);
    std::string rest =
        all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (rest.empty()) lines.emplace_back();
    while (!rest.empty()) {
      if (rest.size() <= room) {
        lines.push_back(rest);
        break;
      }
      // The last blank that leaves the line within the room; none: the word is cut.
      size_t cut = rest.rfind(' ', room);
      // cut may equal room: "ab cd" at width 2 has cut 2 and gives "ab", then "cd".
      size_t line_end = cut;
      while (line_end != std::string::npos && line_end > 0 && rest[line_end - 1] == ' ') line_end--;
      // With only blanks before cut the line would be empty, so "  abcdef" at width 4 gives "  ab"
      // and "cdef".
      if (cut == std::string::npos || line_end == 0) {
        cut = room;
        line_end = room;
      }
      lines.push_back(rest.substr(0, line_end));
      size_t next = rest.find_first_not_of(' ', cut);
      rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    // Text ending in a newline yields a last empty line: "a\n" gives "a" and "".
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
