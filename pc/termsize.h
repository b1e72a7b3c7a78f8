#pragma once
// Whether the terminal can be asked to change its size. xterm (XTERM_VERSION in the environment)
// and the VTE terminals (GNOME Terminal and others, VTE_VERSION) take the window operation
// CSI 8 ; rows ; cols t; inside tmux or GNU screen (TMUX, STY, a TERM of theirs) the request
// would reach neither the real terminal nor the user, so it is never made there, nor anywhere
// the terminal is not known to take it (a remote login does not pass these variables on).

#include <string>
#include <vector>

// The environment's values, nullptr for unset.
struct TermEnvironment {
  const char* term = nullptr;
  const char* tmux = nullptr;
  const char* sty = nullptr;
  const char* xterm_version = nullptr;
  const char* vte_version = nullptr;
};

// True when the terminal is known to take a resize request.
bool TermTakesResize(const TermEnvironment& env);

// The request for rows x cols, into out (room for out_len bytes, NUL-terminated).
void TermResizeRequest(int rows, int cols, char* out, int out_len);

// text as the lines of a message on a terminal width columns wide: each line of text ("\n" ends
// one) broken at blanks so that no word is cut (a word longer than the width alone is), the blanks
// at a break dropped. An empty line stays one.
std::vector<std::string> TermWrapLines(const char* text, int width);
