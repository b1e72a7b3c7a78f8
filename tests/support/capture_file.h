#pragma once
// Test support: what the program wrote to its capture file.

#include <cstdio>
#include <string>

#include "device/capture.h"

// Everything written to the capture file so far (empty with no file open); the file is left
// positioned at its end, for the program to go on writing.
inline std::string Captured() {
  std::FILE* f = CaptureState.stream;
  if (!f) return "";
  std::fflush(f);
  const long end = std::ftell(f);
  std::string bytes(static_cast<size_t>(end), '\0');
  std::rewind(f);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fseek(f, 0, SEEK_END);
  bytes.resize(got);
  return bytes;
}
