// Which terminals are asked to grow to the page's size: xterm and VTE, never tmux or screen.

#include "pc/termsize.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The five texts of env are positional. A version text in the fourth or fifth place earns the
// request, but a value in the second or third place, or TERM set to a screen name, overrules it.
// An empty text counts like an absent one.
TEST(TermSize, OnlyTerminalsKnownToTakeItAreAskedToResize) {
  const struct {
    const char* name;
    TermEnvironment env;
    bool asked;
  } cases[] = {
      {"xterm", {"xterm-256color", nullptr, nullptr, "XTerm(379)", nullptr}, true},
      {"GNOME Terminal", {"xterm-256color", nullptr, nullptr, nullptr, "7006"}, true},
      {"xterm inside tmux",
       {"tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "XTerm(379)", nullptr},
       false},
      {"VTE inside tmux, TERM kept",
       {"xterm-256color", "/tmp/tmux-0/x,1,0", nullptr, nullptr, "7006"},
       false},
      {"inside screen", {"screen", nullptr, "1234.pts-0", nullptr, "7006"}, false},
      {"screen's TERM alone", {"screen-256color", nullptr, nullptr, "XTerm(379)", nullptr}, false},
      {"unknown terminal", {"xterm-256color", nullptr, nullptr, nullptr, nullptr}, false},
      {"the console", {"linux", nullptr, nullptr, nullptr, nullptr}, false},
      {"empty variables", {"xterm", "", "", "", ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TermTakesResize(c.env), c.asked) << c.name;
}

TEST(TermSize, TheRequestIsTheWindowOperation) {
  // Rows come before columns, so 25 and 80 give ESC [ 8 ; 25 ; 80 t. That is ten characters, and
  // the function has to end them with a NUL because the comparison builds its string from the bare
  // pointer.
  char request[32];
  TermResizeRequest(25, 80, request, sizeof request);
  EXPECT_EQ(std::string(request), "\033[8;25;80t");
}

}  // namespace
