#pragma once
// The viewer's line splitting as a fuzz entry, shared by the libFuzzer target and the replay test
// of the normal build: the input split into screen lines at once and in pieces (their sizes drawn
// from the input's first byte), both compared with the plain reading of at most 80 characters at a
// time in text mode.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/lineindex.h"

// The screen line lengths, in bytes of the file, as a plain reading of at most 80 characters at a
// time gives them (CR LF is one character, a Ctrl-Z ends the file); *end is where the file ends.
inline std::vector<int> PlainScreenLines(const uint8_t* bytes, size_t size, size_t* end) {
  std::vector<int> lengths;
  size_t limit = 0;
  while (limit < size && bytes[limit] != 0x1A) ++limit;
  size_t at = 0;
  while (at < limit) {
    size_t start = at;
    int chars = 0;
    while (at < limit && chars < 80) {
      bool pair = bytes[at] == '\r' && at + 1 < limit && bytes[at + 1] == '\n';
      bool line_end = pair || bytes[at] == '\n';
      at += pair ? 2 : 1;
      ++chars;
      if (line_end) break;
    }
    lengths.push_back(static_cast<int>(at - start));
  }
  *end = limit;
  return lengths;
}

// True when index holds exactly the plain reading of bytes.
inline bool IndexMatchesPlain(const LineIndex& index, const uint8_t* bytes, size_t size) {
  size_t end = 0;
  std::vector<int> want = PlainScreenLines(bytes, size, &end);
  if (!index.complete || LineIndexCount(index) != want.size()) return false;
  uint64_t offset = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    if (index.lengths[k] != want[k]) return false;
    if (LineIndexEntry(index, k) != static_cast<int64_t>(offset)) return false;
    offset += static_cast<uint64_t>(want[k]);
  }
  return LineIndexEntry(index, want.size()) == static_cast<int64_t>(end) &&
         LineIndexEntry(index, want.size() + 1) == -1;
}

inline bool LinesInputSound(const uint8_t* data, size_t size) {
  LineIndex whole;
  LineIndexFeed(&whole, data, size, true);
  if (!IndexMatchesPlain(whole, data, size)) return false;
  LineIndex pieces;
  uint32_t state = size > 0 ? data[0] : 1;
  size_t at = 0;
  while (at < size && !pieces.complete) {
    state = state * 1103515245u + 12345u;
    size_t n = std::min(size - at, static_cast<size_t>((state >> 16) % 97));
    LineIndexFeed(&pieces, data + at, n, false);
    at += n;
  }
  LineIndexFeed(&pieces, nullptr, 0, true);
  return IndexMatchesPlain(pieces, data, size);
}
