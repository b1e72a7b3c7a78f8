#pragma once
// The line index of the file viewer: where every screen line of a text file begins. A screen line
// is what one read of at most 80 characters gives in text mode (CR LF reads as one line end, a
// Ctrl-Z byte ends the file): a text line shorter than 80 characters with its line end, or 80
// characters of a longer line, whose rest starts the next screen line. Entry k is the byte offset
// at which screen line k begins; entry n, after the last of n screen lines, is the end of the
// file (the end entry).
//
// The index is built as far as it is asked for, a block of the file at a time, and grows with the
// file: a capture file that has grown since is indexed on when the end is asked for again. It
// keeps one byte per screen line (its length in the file) and every 64th offset in full, so a file
// of any length fits in little more than a byte per screen line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int ScreenLineChars = 80;
constexpr int LineMarkStep = 64;  // a full offset every this many screen lines
constexpr size_t LineBlockSize = 1 << 20;

struct LineIndex {
  std::vector<uint8_t> lengths;  // bytes of screen line k in the file
  std::vector<uint64_t> marks;   // offset of screen line LineMarkStep * j
  // The splitter: where the screen line being read began, its characters so far, and a CR read
  // last that may pair with an LF.
  uint64_t line_start = 0;
  uint64_t scanned = 0;  // bytes of the file taken in so far
  int chars = 0;
  bool pending_cr = false;
  bool complete = false;      // the end of the file was reached
  bool ended_by_eof = false;  // a Ctrl-Z ended it: nothing after it counts, however it grows
  bool tail_open = false;     // the last screen line ends with the file, not with a line end
  uint64_t end = 0;           // the end entry's offset, once complete
};

// Splits bytes, which follow what was taken in so far, into screen lines. With at_end set the
// file ends after them. Stops at a Ctrl-Z. Returns false when memory ran out (the index then ends
// where it could go).
bool LineIndexFeed(LineIndex* index, const uint8_t* bytes, size_t count, bool at_end);

// Screen lines known so far (the end entry not counted).
inline size_t LineIndexCount(const LineIndex& index) {
  return index.lengths.size();
}

// Entry k: the offset of screen line k, the end of the file for the end entry, -1 past it (or
// not indexed yet).
int64_t LineIndexEntry(const LineIndex& index, size_t k);

// Reads file on from where the index stopped until it knows more than lines screen lines or the
// file ends (lines = SIZE_MAX for all of it). A complete index whose file has grown since, and did
// not end with a Ctrl-Z, is taken up again first when grow is set. Returns false when the file
// cannot be read or memory ran out.
bool LineIndexExtend(LineIndex* index, std::FILE* file, size_t lines, bool grow);

// Bytes the index holds in memory.
size_t LineIndexMemory(const LineIndex& index);
