// The viewer's line index: screen lines as a text-mode read of 80 characters makes them, fed in
// any pieces, for files of any length, and a file that grows while it is shown.

#include "files/lineindex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/files/files_fixture.h"
#include "tests/fuzz/lines_entry.h"

namespace {

void ExpectIndex(const LineIndex& index, const std::string& bytes) {
  size_t end = 0;
  std::vector<int> want =
      PlainScreenLines(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &end);
  ASSERT_TRUE(index.complete);
  ASSERT_EQ(LineIndexCount(index), want.size());
  uint64_t offset = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(LineIndexEntry(index, k), static_cast<int64_t>(offset)) << "entry " << k;
    ASSERT_EQ(index.lengths[k], want[k]) << "entry " << k;
    offset += static_cast<uint64_t>(want[k]);
  }
  EXPECT_EQ(LineIndexEntry(index, want.size()), static_cast<int64_t>(end)) << "the end entry";
  EXPECT_EQ(LineIndexEntry(index, want.size() + 1), -1);
}

TEST(LineIndexTest, ScreenLinesOfTheEdgeCases) {
  struct Case {
    std::string bytes;
    std::vector<int> lengths;
  };
  const Case cases[] = {
      {"", {}},                                      // only the end entry, at 0
      {"abc", {3}},                                  // last line without a line end
      {std::string(80, 'x') + "\n", {80, 1}},        // exactly 80: its line end alone
      {std::string(200, 'x') + "\n", {80, 80, 41}},  // 80, 80 and 40 characters
      {std::string(79, 'x') + "\r\n", {81}},         // CR LF is the 80th character
      {std::string(80, 'x') + "\r\n", {80, 2}},
      {"ab\r\ncd\r\n", {4, 4}},
      {"a\rb\n", {4}},  // a CR alone is a character
      {"ab\n\x1A"
       "cd\n",
       {3}},          // Ctrl-Z ends the file
      {"ab\r", {3}},  // a CR at the very end
      {"\n\n\n", {1, 1, 1}},
      {"a\tb\n", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)));
    LineIndex index;
    LineIndexFeed(&index, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), true);
    ASSERT_EQ(LineIndexCount(index), c.lengths.size());
    for (size_t k = 0; k < c.lengths.size(); ++k) EXPECT_EQ(index.lengths[k], c.lengths[k]) << k;
    ExpectIndex(index, c.bytes);
  }
}

// Whatever pieces the file arrives in (a CR LF split between two blocks, say), the index is the
// same; checked against the plain reading on random text of the awkward bytes.
TEST(LineIndexTest, AnySplitGivesTheSameIndex) {
  std::mt19937 random(232);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1A', ' ', '\t', '\0'};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    size_t size = random() % 400;
    int ctrl_z_odds = round % 4 == 0 ? 8 : 1000;
    for (size_t i = 0; i < size; ++i) {
      uint32_t pick = random() % 1000;
      char ch = pick < 600 ? 'a' : alphabet[random() % sizeof alphabet];
      if (ch == '\x1A' && static_cast<int>(random() % 1000) >= ctrl_z_odds) ch = 'z';
      bytes += ch;
    }
    LineIndex whole;
    LineIndexFeed(&whole, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
    ExpectIndex(whole, bytes);
    LineIndex pieces;
    size_t at = 0;
    while (at < bytes.size() && !pieces.complete) {
      size_t n = std::min(bytes.size() - at, static_cast<size_t>(random() % 9));
      LineIndexFeed(&pieces, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, false);
      at += n;
    }
    LineIndexFeed(&pieces, nullptr, 0, true);
    ExpectIndex(pieces, bytes);
  }
}

using LineIndexFileTest = FilesTest;

TEST_F(LineIndexFileTest, LongFileIsIndexedWholeInAboutAByteALine) {
  std::string bytes;
  for (int line = 1; line <= 30000; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  bytes += std::string(300, 'w');  // and a last long line without its end
  WriteFileBytes("long.txt", bytes);
  std::FILE* file = std::fopen("long.txt", "rb");
  ASSERT_NE(file, nullptr);
  LineIndex index;
  ASSERT_TRUE(LineIndexExtend(&index, file, 100, false));
  EXPECT_GT(LineIndexCount(index), 100u);
  EXPECT_FALSE(index.complete) << "only as far as asked, a block at a time";
  ASSERT_TRUE(LineIndexExtend(&index, file, SIZE_MAX, false));
  std::fclose(file);
  EXPECT_EQ(LineIndexCount(index), 30004u);
  ExpectIndex(index, bytes);
  EXPECT_LE(LineIndexMemory(index), 4 * LineIndexCount(index) + 4096);
}

TEST_F(LineIndexFileTest, GrownFileIsTakenUpAgain) {
  WriteFileBytes("grow.log", "first\nsecond without end");
  std::FILE* file = std::fopen("grow.log", "rb");
  ASSERT_NE(file, nullptr);
  LineIndex index;
  LineIndexExtend(&index, file, SIZE_MAX, true);
  ASSERT_EQ(LineIndexCount(index), 2u);
  {
    std::FILE* append = std::fopen("grow.log", "ab");
    std::fputs(", now ended\r", append);
    std::fclose(append);
  }
  LineIndexExtend(&index, file, SIZE_MAX, false);
  EXPECT_EQ(LineIndexCount(index), 2u) << "without grow the index stays as it was";
  LineIndexExtend(&index, file, SIZE_MAX, true);
  {
    std::FILE* append = std::fopen("grow.log", "ab");
    std::fputs("\nthird\n", append);
    std::fclose(append);
  }
  LineIndexExtend(&index, file, SIZE_MAX, true);
  std::fclose(file);
  ExpectIndex(index, ReadFileBytes("grow.log"));
  EXPECT_EQ(LineIndexCount(index), 3u) << "the CR and the LF after it make one line end";
}

}  // namespace
