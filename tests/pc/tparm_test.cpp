/*
 * Runs TermExpand over a table of terminfo capability strings and compares the result, byte for
 * byte, with the text the terminal is to get. A row carries the string, two parameters and the
 * expected bytes, and one loop feeds every row through the same call. A null string is tested
 * apart from the table.
 */
#include "pc/tparm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A capability without parameters still gets p1 and p2, and they must not show in the result.
// expected is read up to its first NUL, so no case can ask for a zero byte.
struct ExpandCase {
  const char* what;
  const char* cap;
  int p1;
  int p2;
  const char* expected;
};

// Strings as terminal descriptions have them, and what they come to.
constexpr ExpandCase ExpandCases[] = {
    {"vt100 cup counts from 1", "\033[%i%p1%d;%p2%dH", 5, 10, "\033[6;11H"},
    {"vt100 cup at home", "\033[%i%p1%d;%p2%dH", 0, 0, "\033[1;1H"},
    {"scroll region", "\033[%i%p1%d;%p2%dr", 2, 24, "\033[3;25r"},
    {"cursor right n", "\033[%p1%dC", 14, 0, "\033[14C"},
    {"xterm hpa", "\033[%i%p1%dG", 20, 0, "\033[21G"},
    {"parameters in the other order", "\033[%p2%d;%p1%dH", 3, 4, "\033[4;3H"},
    {"xterm-256 setaf, a low colour",
     "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, 0, "\033[31m"},
    {"xterm-256 setaf, a bright colour",
     "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 11, 0, "\033[93m"},
    {"xterm-256 setaf, beyond 16",
     "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 200, 0, "\033[38;5;200m"},
    {"character addressing with an offset", "\033=%p1%' '%+%c%p2%' '%+%c", 2, 3, "\033=\"#"},
    {"character addressing of 0 sends 0x80", "\033Y%p1%c", 0, 0, "\033Y\x80"},
    {"zero-padded width", "\033[%p1%02d", 7, 0, "\033[07"},
    {"colon flags", "<%p1%:-3d>", 7, 0, "<7  >"},
    {"hex", "%p1%x/%p1%X/%p1%o", 255, 0, "ff/FF/377"},
    {"constant arithmetic", "%p1%{3}%*%{2}%-%d", 5, 0, "13"},
    {"division by zero is 0", "%p1%{0}%/%d", 5, 0, "0"},
    {"variables", "%p1%Pa%p2%Pb%gb%d%ga%d", 1, 2, "21"},
    {"nested condition, inner else", "%?%p1%t%?%p2%tAB%eA%;%eN%;", 1, 0, "A"},
    {"nested condition, outer else", "%?%p1%t%?%p2%tAB%eA%;%eN%;", 0, 1, "N"},
    {"logic and comparison", "%?%p1%{5}%>%p2%!%A%tY%eN%;", 6, 0, "Y"},
    {"a percent sign", "100%%", 0, 0, "100%"},
    {"no parameters", "\033[K", 3, 4, "\033[K"},
};

TEST(TermExpand, FillsInAsTerminfoDoes) {
  // %i raises both parameters by one before use, so 5 and 10 come out as 6;11. In the offset case
  // %' '%+ adds 32, so 2 is sent as 34, the double quote.
  for (const ExpandCase& c : ExpandCases) {
    EXPECT_EQ(TermExpand(c.cap, c.p1, c.p2), std::string(c.expected)) << c.what;
  }
}

TEST(TermExpand, NoStringIsEmpty) {
  EXPECT_EQ(TermExpand(nullptr, 1, 2), "");
}

}  // namespace
