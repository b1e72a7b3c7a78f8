/*
 * Judges from environment values alone whether a resize request may be made, and formats that
 * request as text; sending it is left to the caller.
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
  // Checked first, since a multiplexer can inherit XTERM_VERSION or VTE_VERSION from the terminal
  // around it.
  if (Set(env.tmux) || Set(env.sty)) return false;
  if (StartsWith(env.term, "screen") || StartsWith(env.term, "tmux")) return false;
  if (Set(env.xterm_version) && StartsWith(env.term, "xterm")) return true;
  return Set(env.vte_version);
}

void TermResizeRequest(int rows, int cols, char* out, int out_len) {
  std::snprintf(out, static_cast<size_t>(out_len), "\033[8;%d;%dt", rows, cols);
}
