// The decoder of the kernel's line-error marks on the real serial device.

#include "pc/linux/serial_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Received = std::vector<std::pair<int, bool>>;  // byte, damaged

// One decoder serves all the reads of a case, so a mark cut off at the end of one read is finished
// by the next: 'a' 0xFF, then 0x00, then 'x' 0xFF gives a plain 'a' and a damaged 'x'. Nothing
// flushes it at the end, so an unfinished mark adds nothing to the result.
Received Decode(const std::vector<std::vector<uint8_t>>& reads) {
  Received got;
  MarkDecoder decoder;
  for (const std::vector<uint8_t>& read : reads) {
    DecodeMarked(decoder, read.data(), read.size(), [&](uint8_t byte, bool damaged) {
      got.push_back({byte, damaged});
    });
  }
  return got;
}

TEST(SerialMarks, MarksBecomeBytesAndLineErrors) {
  struct MarkCase {
    const char* name;
    std::vector<std::vector<uint8_t>> reads;
    Received expected;
  };
  // 0xFF opens a mark: a second 0xFF makes it one real 0xFF, while 0x00 and a byte n give n as
  // damaged. A 0x00 outside a mark is plain data.
  const std::vector<MarkCase> cases = {
      {"plain bytes", {{'a', 0x17, 0x00}}, {{'a', false}, {0x17, false}, {0x00, false}}},
      {"real 0xFF", {{0xFF, 0xFF, 'b'}}, {{0xFF, false}, {'b', false}}},
      {"damaged byte", {{'a', 0xFF, 0x00, 0x17, 'c'}}, {{'a', false}, {0x17, true}, {'c', false}}},
      {"break", {{0xFF, 0x00, 0x00}}, {{0x00, true}}},
      {"damaged 0xFF", {{0xFF, 0x00, 0xFF}}, {{0xFF, true}}},
      {"mark split over reads",
       {{'a', 0xFF}, {0x00}, {'x', 0xFF}, {0xFF}},
       {{'a', false}, {'x', true}, {0xFF, false}}},
      {"unknown mark keeps both bytes", {{0xFF, 'q'}}, {{0xFF, false}, {'q', false}}},
      {"mark at the end waits", {{'a', 0xFF, 0x00}}, {{'a', false}}},
  };
  for (const MarkCase& c : cases) EXPECT_EQ(Decode(c.reads), c.expected) << c.name;
}

}  // namespace
