// Padding marks taken out of terminal descriptions before they are written, and text that only
// looks like one left alone.

#include "pc/padding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TermPadding, DelayMarksGoAndEverythingElseStays) {
  const struct {
    const char* cap;
    const char* written;
  } cases[] = {
      {"\033[K$<3>", "\033[K"},                            // vt100 el
      {"\033[H\033[J$<50>", "\033[H\033[J"},               // vt100 clear
      {"\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},  // vt100 cup, before tiparm
      {"\033[m\017$<2>", "\033[m\017"},                    // vt100 sgr0
      {"\033[?5h$<100/>\033[?5l", "\033[?5h\033[?5l"},     // mandatory, mid-string
      {"\033[L$<1.5*>", "\033[L"},                         // per line affected
      {"x$<20*/>y$<.5>z", "xyz"},                          // both flags; a fraction only
      {"$<2>$<3>", ""},                                    // nothing but delays
      {"$$<2>", "$"},                                      // a dollar before a delay
      {"$<x>", "$<x>"},                                    // no number: text
      {"$<>", "$<>"},                                      // empty: text
      {"$<5", "$<5"},                                      // never closed: text
      {"a$<", "a$<"},                                      // cut short at the end
      {"$<5x>", "$<5x>"},                                  // not a delay's letters
      {"\033[1m", "\033[1m"},                              // none at all
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TermPaddingRemoved(c.cap), c.written) << c.cap;
  EXPECT_EQ(TermPaddingRemoved(nullptr), "");
}

}  // namespace
