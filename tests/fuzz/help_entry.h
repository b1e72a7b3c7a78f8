#pragma once
// The help index reader's fuzz entry, shared by the libFuzzer target and the replay test of the
// normal build: the input as a HELP.FIL made into its indexed copy, whose header must read back
// the same, and the input as a PKHELP.1 header of its own, which must be refused or read within
// the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/help.h"

inline bool HelpInputSound(const uint8_t* data, size_t size) {
  std::string image;
  int count = HelpBuildImage(data, size, &image);
  if (count < 0 || count > HelpTopicMax || image.size() < static_cast<size_t>(HelpHeaderSize))
    return false;
  int32_t offsets[HelpTopicMax];
  int read = HelpReadHeader(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                            image.size(), offsets);
  if (read != count) return false;
  for (int k = 0; k < count; ++k) {
    size_t at = static_cast<size_t>(offsets[k]);
    if (at < static_cast<size_t>(HelpHeaderSize) || at > image.size()) return false;
    if (k > 0 && offsets[k] < offsets[k - 1]) return false;
    // Every topic starts a line, or is the empty one at the very end.
    if (at < image.size() && image[at - 1] != '\n') return false;
  }
  int32_t raw[HelpTopicMax];
  int raw_count = HelpReadHeader(data, size, size, raw);
  if (raw_count < -1 || raw_count > HelpTopicMax) return false;
  for (int k = 0; k < raw_count; ++k) {
    if (raw[k] < HelpHeaderSize || static_cast<uint64_t>(raw[k]) > size) return false;
  }
  return true;
}
