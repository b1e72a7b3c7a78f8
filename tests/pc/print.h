#pragma once
// How the pc tests print key pairs and cells when an expectation fails.

#include <cstdio>
#include <ostream>

#include "pc/keyboard.h"
#include "pc/video.h"

inline void PrintTo(const KeyEvent& key, std::ostream* out) {
  char text[24];
  std::snprintf(text, sizeof text, "(%d, 0x%02X)", key.ascii, key.scan);
  *out << text;
}

inline void PrintTo(const VideoCell& cell, std::ostream* out) {
  char text[24];
  std::snprintf(text, sizeof text, "{0x%02X, 0x%02X}", cell.ch, cell.attr);
  *out << text;
}
