#pragma once
// Test support: reads the host frames a program sends, byte by byte, as a scripted controller
// sees them. Bytes outside a frame are skipped; a doubled SOH starts the frame afresh; the body
// (everything between the control byte and the closing ETB) keeps its DLE escapes.

#include <cstddef>
#include <cstdint>
#include <string>

struct FrameReader {
  bool open = false;
  bool has_control = false;
  bool escaped = false;
  uint8_t control = 0;
  std::string body;

  // Feeds bytes; calls done(control, body) for every frame completed.
  template <typename Done>
  void Feed(const uint8_t* bytes, size_t count, Done done) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[i];
      if (!open) {
        if (b == 0x01) {
          open = true;
          has_control = false;
          body.clear();
        }
        continue;
      }
      if (!has_control) {
        if (b == 0x01) continue;
        control = b;
        has_control = true;
        continue;
      }
      if (escaped) {
        body += static_cast<char>(b);
        escaped = false;
      } else if (b == 0x10) {
        body += static_cast<char>(b);
        escaped = true;
      } else if (b == 0x17) {
        open = false;
        done(control, body);
      } else {
        body += static_cast<char>(b);
      }
    }
  }
};
