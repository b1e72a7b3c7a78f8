#include "files/lineindex.h"

#include <cstring>
#include <memory>
#include <new>

#include "pc/ascii.h"

// Ends the screen line being read at offset end. False when memory ran out.
static bool Push(LineIndex* index, uint64_t end) {
  try {
    bool mark = index->lengths.size() % LineMarkStep == 0;
    if (mark) index->marks.push_back(index->line_start);
    try {
      index->lengths.push_back(static_cast<uint8_t>(end - index->line_start));
    } catch (const std::bad_alloc&) {
      if (mark) index->marks.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  index->line_start = end;
  index->chars = 0;
  return true;
}

// The file ends at offset end: a CR left over is a character, and what was read of the last
// line becomes its screen line.
static bool Finish(LineIndex* index, uint64_t end) {
  bool ok = true;
  index->tail_open = false;
  if (index->pending_cr) {
    index->pending_cr = false;
    index->chars++;
  }
  if (index->chars > 0 || index->line_start < end) {
    ok = Push(index, end);
    index->tail_open = true;
  }
  index->end = end;
  index->scanned = end;
  index->complete = true;
  return ok;
}

bool LineIndexFeed(LineIndex* index, const uint8_t* bytes, size_t count, bool at_end) {
  if (index->complete) return true;
  const uint64_t base = index->scanned;
  size_t i = 0;
  while (i < count) {
    uint64_t offset = base + i;
    if (index->pending_cr) {
      index->pending_cr = false;
      if (bytes[i] == LF) {  // CR LF: one line end
        if (!Push(index, offset + 1)) return Finish(index, index->line_start), false;
        ++i;
        continue;
      }
      // A CR alone is a character like any other.
      if (++index->chars == ScreenLineChars && !Push(index, offset)) {
        return Finish(index, index->line_start), false;
      }
    }
    if (index->chars == 0) {
      // At the start of a line: a whole text line without CR (but one before its LF) or Ctrl-Z
      // in it is cut into screen lines at once.
      const uint8_t* from = bytes + i;
      const void* lf = std::memchr(from, LF, count - i);
      if (lf != nullptr) {
        size_t before = static_cast<size_t>(static_cast<const uint8_t*>(lf) - from);
        const void* cr = std::memchr(from, CR, before);
        if (std::memchr(from, CtrlZ, before) == nullptr &&
            (cr == nullptr || static_cast<const uint8_t*>(cr) == from + before - 1)) {
          size_t chars = cr != nullptr ? before - 1 : before;
          uint64_t start = offset;
          for (; chars >= static_cast<size_t>(ScreenLineChars); chars -= ScreenLineChars) {
            start += ScreenLineChars;
            if (!Push(index, start)) return Finish(index, index->line_start), false;
          }
          if (!Push(index, offset + before + 1)) return Finish(index, index->line_start), false;
          i += before + 1;
          continue;
        }
      }
    }
    uint8_t byte = bytes[i];
    if (byte == CtrlZ) {
      index->ended_by_eof = true;
      return Finish(index, offset);
    }
    ++i;
    if (byte == CR) {
      index->pending_cr = true;
      continue;
    }
    if ((++index->chars == ScreenLineChars || byte == LF) && !Push(index, offset + 1)) {
      return Finish(index, index->line_start), false;
    }
  }
  index->scanned = base + count;
  if (at_end) return Finish(index, index->scanned);
  return true;
}

int64_t LineIndexEntry(const LineIndex& index, size_t k) {
  size_t count = index.lengths.size();
  if (k == count) return index.complete ? static_cast<int64_t>(index.end) : -1;
  if (k > count) return -1;
  size_t first = k / LineMarkStep * LineMarkStep;
  uint64_t offset = index.marks[k / LineMarkStep];
  for (size_t j = first; j < k; ++j) offset += index.lengths[j];
  return static_cast<int64_t>(offset);
}

// Takes a complete index up again when its file has grown since: the last screen line, if the
// file ended inside it, is read afresh.
static void Reopen(LineIndex* index, std::FILE* file) {
  if (!index->complete || index->ended_by_eof) return;
  if (fseeko(file, 0, SEEK_END) != 0) return;
  off_t size = ftello(file);
  if (size < 0 || static_cast<uint64_t>(size) <= index->end) return;
  if (index->tail_open && !index->lengths.empty()) {
    index->lengths.pop_back();
    if (index->lengths.size() % LineMarkStep == 0) index->marks.pop_back();
    size_t last = index->lengths.size();
    index->line_start = last == 0 ? 0
                                  : static_cast<uint64_t>(LineIndexEntry(*index, last - 1)) +
                                        index->lengths[last - 1];
  } else {
    index->line_start = index->end;
  }
  index->scanned = index->line_start;
  index->chars = 0;
  index->pending_cr = false;
  index->tail_open = false;
  index->complete = false;
}

bool LineIndexExtend(LineIndex* index, std::FILE* file, size_t lines, bool grow) {
  if (grow) Reopen(index, file);
  if (index->complete || index->lengths.size() > lines) return true;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[LineBlockSize]);
  if (!block) return false;
  while (!index->complete && index->lengths.size() <= lines) {
    if (fseeko(file, static_cast<off_t>(index->scanned), SEEK_SET) != 0) {
      Finish(index, index->scanned);
      return false;
    }
    size_t got = std::fread(block.get(), 1, LineBlockSize, file);
    if (got == 0) {
      bool failed = std::ferror(file) != 0;
      std::clearerr(file);
      Finish(index, index->scanned);
      return !failed;
    }
    if (!LineIndexFeed(index, block.get(), got, false)) return false;
  }
  return true;
}

size_t LineIndexMemory(const LineIndex& index) {
  return index.lengths.capacity() + index.marks.capacity() * sizeof(uint64_t);
}
