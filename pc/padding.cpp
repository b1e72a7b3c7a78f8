#include "pc/padding.h"

#include <cctype>

// The length of the delay mark at at ("$<" digits, "." and digits, then any of "*" and "/",
// then ">"), or 0 when the bytes there are not one.
static size_t DelayMarkLength(const char* at) {
  if (at[0] != '$' || at[1] != '<') return 0;
  size_t n = 2;
  bool number = false;
  while (std::isdigit(static_cast<unsigned char>(at[n]))) {
    number = true;
    ++n;
  }
  if (at[n] == '.') {
    ++n;
    while (std::isdigit(static_cast<unsigned char>(at[n]))) {
      number = true;
      ++n;
    }
  }
  while (at[n] == '*' || at[n] == '/') ++n;
  if (!number || at[n] != '>') return 0;
  return n + 1;
}

std::string TermPaddingRemoved(const char* cap) {
  std::string out;
  if (cap == nullptr) return out;
  for (const char* at = cap; *at != '\0';) {
    size_t mark = DelayMarkLength(at);
    if (mark > 0) {
      at += mark;
    } else {
      out += *at++;
    }
  }
  return out;
}
