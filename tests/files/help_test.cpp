// Help: the indexed copy of HELP.FIL, where the files are found, when the copy is made again, and
// the two help windows.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pc/mouse.h"
#include "tests/files/files_fixture.h"

namespace {

constexpr const char* Footer = "Hit Any Key to Continue";

// Runs ShowHelp(topic, row, col), looking at the screen while it waits, then ends it with a key.
void ShowAndLook(int topic, int row, int col, const std::function<void()>& look) {
  HeadlessPushAction(look);
  HeadlessPushKeys("x");
  ShowHelp(topic, row, col);
  EXPECT_EQ(HeadlessPending(), 0u);
}

std::string Topics(int count) {
  std::string text = "preamble without a full stop\n.\n";
  for (int k = 0; k < count; ++k) {
    if (k > 0) text += ".\n";
    text += "TOPIC " + std::to_string(k) + "\n";
  }
  return text;
}

using HelpTest = FilesTest;

TEST_F(HelpTest, FourLineFileGivesTwoTopics) {
  WriteFileBytes("HELP.FIL", "A.\nALPHA\n.\nBETA\n");
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 2);
  ShowAndLook(0, 0, 0, [] {
    EXPECT_EQ(ScreenTrimmed(1, 3, 76), "ALPHA");
    EXPECT_EQ(ScreenTrimmed(2, 3, 76), "");
  });
  ShowAndLook(1, 0, 0, [] { EXPECT_EQ(ScreenTrimmed(1, 3, 76), "BETA"); });
}

TEST_F(HelpTest, HeaderHoldsOffsetsThenEmptyFields) {
  WriteFileBytes("HELP.FIL", "intro.\r\none\r\n.\r\ntwo\r\n.x\r\nthree");
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 3);
  std::string indexed = ReadFileBytes("PKHELP.1");
  ASSERT_GE(indexed.size(), size_t{HelpHeaderSize});
  EXPECT_EQ(indexed.substr(HelpHeaderSize - 2, 2), "\r\n");
  EXPECT_EQ(indexed.substr(HelpHeaderSize), "intro.\r\none\r\n.\r\ntwo\r\n.x\r\nthree");
  unsigned first = 0;
  ASSERT_EQ(std::sscanf(indexed.c_str(), "%8X", &first), 1);
  EXPECT_GE(first, unsigned{HelpHeaderSize});
  EXPECT_EQ(indexed.substr(first, 5), "one\r\n");
  for (int k = 3; k < HelpTopicMax; ++k) EXPECT_EQ(indexed.substr(k * 9, 9), "FFFFFFFF ") << k;
  // The marker with text after its full stop ends "two" without showing; the last line has no
  // line end and is shown all the same.
  ShowAndLook(1, 0, 0, [] {
    EXPECT_EQ(ScreenTrimmed(1, 3, 76), "two");
    EXPECT_EQ(ScreenTrimmed(2, 3, 76), "");
  });
  ShowAndLook(2, 0, 0, [] { EXPECT_EQ(ScreenTrimmed(1, 3, 76), "three"); });
}

TEST_F(HelpTest, TopicCountsOfTheMarkers) {
  struct Case {
    const char* source;
    int count;
  };
  const Case cases[] = {
      {"", 0},                       // empty
      {"no full stop at all\n", 0},  // no marker, no topics
      {".\n", 1},                    // preamble only: one empty topic
      {"a.\nx\n.\n", 2},             // a marker with its line end: one more, empty topic
      {"a.\nx\n.", 1},               // a marker that ends the file starts nothing
      {"a.\nx\n\x1A.\ny\n", 1},      // Ctrl-Z ends the file
      {"a.\r\nx\r\n.\r\ny\r\n", 2},  // CR LF line ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string image;
    int count = HelpBuildImage(reinterpret_cast<const uint8_t*>(c.source),
                               std::char_traits<char>::length(c.source), &image);
    EXPECT_EQ(count, c.count);
    int32_t offsets[HelpTopicMax];
    EXPECT_EQ(HelpReadHeader(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                             image.size(), offsets),
              c.count);
  }
}

TEST_F(HelpTest, WindowsByTopic) {
  WriteFileBytes("HELP.FIL", Topics(140));
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 140);
  struct Case {
    int topic, row, col;
    int top, left, height, width;  // interior
  };
  const Case cases[] = {
      {5, 13, 3, 1, 1, 22, 78},    {6, 13, 3, 13, 3, 10, 74},  {59, 1, 2, 1, 2, 10, 74},
      {131, 13, 2, 13, 2, 10, 74}, {132, 13, 3, 1, 1, 22, 78}, {0, 5, 5, 1, 1, 22, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    std::vector<VideoCell> before(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
    ShowAndLook(c.topic, c.row, c.col, [&] {
      EXPECT_EQ(ScreenChars(c.top - 1, c.left - 1, 1), "\xC9");
      EXPECT_EQ(ScreenChars(c.top + c.height, c.left + c.width, 1), "\xBC");
      EXPECT_EQ(ScreenTrimmed(c.top, c.left + 2, 20), "TOPIC " + std::to_string(c.topic));
      int footer = c.left + (c.width - 23) / 2;
      EXPECT_EQ(ScreenChars(c.top + c.height, footer, 23), Footer);
      EXPECT_EQ(VideoPage().cells[c.top][c.left].attr, Colour(SlotHelpText));
    });
    std::vector<VideoCell> after(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
    EXPECT_TRUE(before == after) << "the screen under the window comes back";
  }
}

TEST_F(HelpTest, TopicsBeyondTheFileShowNothing) {
  WriteFileBytes("HELP.FIL", Topics(3));
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 3);
  for (int topic : {3, 131, 255, 256, -1, 100000}) {
    int windows = WinCount();
    ShowHelp(topic, 13, 3);  // returns at once: no key is waited for
    EXPECT_EQ(WinCount(), windows);
  }
}

TEST_F(HelpTest, MoreThan256TopicsKeepsTheFirst256) {
  WriteFileBytes("HELP.FIL", Topics(300));
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 256);
  ShowAndLook(255, 0, 0, [] {
    EXPECT_EQ(ScreenTrimmed(1, 3, 76), "TOPIC 255");
    EXPECT_EQ(ScreenTrimmed(2, 3, 76), "");  // stops at its own marker
  });
}

TEST_F(HelpTest, TopicLongerThanItsWindowIsCutAtTheWindow) {
  std::string text = "a.\n";
  for (int k = 0; k < 7; ++k) text += ".\n";
  for (int line = 0; line < 40; ++line) text += "line " + std::to_string(line) + "\n";
  text += std::string(200, 'w') + "\n" + std::string(100000, 'z') + "\n";
  WriteFileBytes("HELP.FIL", text);
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 8);
  ShowAndLook(7, 13, 3, [] {
    EXPECT_EQ(ScreenTrimmed(13, 5, 72), "line 0");
    EXPECT_EQ(ScreenTrimmed(22, 5, 72), "line 9");
    EXPECT_EQ(ScreenChars(23, 28, 23), Footer);  // the border row is untouched
    EXPECT_EQ(ScreenChars(23, 3, 1), "\xCD");
  });
  // A line wider than the window goes on in the next row, never over the border.
  text = "a.\n" + std::string(200, 'w') + "\nend\n";
  WriteFileBytes("HELP.FIL", text);
  LoadHelpIndex();
  ShowAndLook(0, 0, 0, [] {
    EXPECT_EQ(ScreenChars(1, 3, 76), std::string(76, 'w'));
    EXPECT_EQ(ScreenChars(1, 79, 1), "\xBA");
    EXPECT_EQ(ScreenChars(2, 3, 76), std::string(76, 'w'));
    EXPECT_EQ(ScreenTrimmed(3, 3, 76), std::string(48, 'w'));
    EXPECT_EQ(ScreenTrimmed(4, 3, 76), "end");
  });
}

TEST_F(HelpTest, ClickOnTheFooterEndsTheHelp) {
  WriteFileBytes("HELP.FIL", Topics(2));
  LoadHelpIndex();
  HeadlessMouseClick(MouseButtonLeft, 10, 10);  // inside the text: nothing
  HeadlessPushAction([] { EXPECT_EQ(ScreenChars(23, 28, 23), Footer); });
  HeadlessMouseClick(MouseButtonLeft, 30, 23);
  ShowHelp(1, 0, 0);
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_NE(ScreenChars(23, 28, 23), Footer);
}

TEST_F(HelpTest, MissingHelpSourceIsReportedAndHelpStaysOff) {
  HeadlessPushAction([] {
    std::string screen = HeadlessScreenText();
    EXPECT_NE(screen.find("File:HELP.FIL"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Can Not Be Found"), std::string::npos) << screen;
  });
  HeadlessPushKeys("x");
  LoadHelpIndex();
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_EQ(HelpIndex.count, 0);
  ShowHelp(0, 0, 0);
  EXPECT_EQ(WinCount(), 1);
}

TEST_F(HelpTest, UnusableSourcesLeaveHelpOffWithoutABox) {
  for (const std::string& source :
       {std::string(), std::string("no marker anywhere\r\n"), std::string(5000, '\0')}) {
    WriteFileBytes("HELP.FIL", source);
    LoadHelpIndex();
    EXPECT_EQ(HelpIndex.count, 0);
  }
}

// The copy is made again whenever it is not the copy of the HELP.FIL in use: damaged, made from
// another file, or older than a HELP.FIL edited since.
TEST_F(HelpTest, StaleOrDamagedIndexIsRebuilt) {
  WriteFileBytes("HELP.FIL", Topics(3));
  LoadHelpIndex();
  ASSERT_EQ(HelpIndex.count, 3);

  WriteFileBytes("HELP.FIL", Topics(5));  // edited
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 5);
  ShowAndLook(4, 0, 0, [] { EXPECT_EQ(ScreenTrimmed(1, 3, 76), "TOPIC 4"); });

  const std::string damages[] = {
      std::string(),                                      // empty
      std::string(100, 'F'),                              // shorter than a header
      std::string(2304, 'F') + "\r\n",                    // no blanks between fields
      "00000000 " + ReadFileBytes("PKHELP.1").substr(9),  // offset inside the header
      "7FFFFFFF " + ReadFileBytes("PKHELP.1").substr(9),  // offset past the end
  };
  for (const std::string& damaged : damages) {
    WriteFileBytes("PKHELP.1", damaged);
    LoadHelpIndex();
    EXPECT_EQ(HelpIndex.count, 5);
    ShowAndLook(2, 0, 0, [] { EXPECT_EQ(ScreenTrimmed(1, 3, 76), "TOPIC 2"); });
  }
}

TEST_F(HelpTest, IndexWithoutSourceServesWhenSound) {
  WriteFileBytes("HELP.FIL", Topics(4));
  LoadHelpIndex();
  fs::remove("HELP.FIL");
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 4);
  ShowAndLook(3, 0, 0, [] { EXPECT_EQ(ScreenTrimmed(1, 3, 76), "TOPIC 3"); });

  WriteFileBytes("PKHELP.1", "garbage");
  HeadlessPushKeys("x");  // the box for the missing source
  LoadHelpIndex();
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_EQ(HelpIndex.count, 0);
}

TEST_F(HelpTest, SourceInTheCurrentDirectoryWinsOverTheDataDirectory) {
  WriteFileBytes(data_ / "HELP.FIL", Topics(2));
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 2);
  EXPECT_TRUE(fs::exists(data_ / "PKHELP.1")) << "built beside the source found";
  EXPECT_FALSE(fs::exists("PKHELP.1"));

  WriteFileBytes("HELP.FIL", Topics(7));
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 7);
  EXPECT_TRUE(fs::exists("PKHELP.1"));

  fs::remove("HELP.FIL");
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 2) << "back to the data directory's help";
}

TEST_F(HelpTest, ReadOnlyDataDirectoryGetsItsIndexInTheCurrentDirectory) {
  WriteFileBytes(data_ / "HELP.FIL", Topics(3));
  fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec);
  {
    std::ofstream probe(data_ / "probe");
    if (probe) GTEST_SKIP() << "the directory stays writable for this user (root)";
  }
  LoadHelpIndex();
  EXPECT_EQ(HelpIndex.count, 3);
  EXPECT_TRUE(fs::exists("PKHELP.1"));
  EXPECT_FALSE(fs::exists(data_ / "PKHELP.1"));
  LoadHelpIndex();  // the copy in the current directory is used as it is
  EXPECT_EQ(HelpIndex.count, 3);
}

// The shipped help: a topic for every number the program asks for, each within its window.
TEST_F(HelpTest, ShippedHelpHasEveryTopicWithinItsWindow) {
  std::string source = ReadFileBytes(SourceData() / "HELP.FIL");
  ASSERT_FALSE(source.empty()) << SourceData();
  std::string image;
  int count =
      HelpBuildImage(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &image);
  ASSERT_EQ(count, 132);
  int32_t offsets[HelpTopicMax];
  ASSERT_EQ(HelpReadHeader(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                           image.size(), offsets),
            132);
  for (int topic = 0; topic < count; ++topic) {
    bool small = topic >= HelpSmallFirst && topic <= HelpSmallLast;
    size_t width = small ? 72 : 76;
    int height = small ? 10 : 22;
    size_t at = static_cast<size_t>(offsets[topic]);
    int lines = 0;
    while (at < image.size() && image[at] != '.') {
      size_t end = image.find("\r\n", at);
      if (end == std::string::npos) end = image.size();
      EXPECT_LE(end - at, width) << "topic " << topic << ": " << image.substr(at, end - at);
      EXPECT_EQ(image.substr(at, end - at).find('\t'), std::string::npos);
      ++lines;
      at = end + 2;
    }
    EXPECT_GE(lines, 1) << "topic " << topic;
    EXPECT_LE(lines, height) << "topic " << topic;
  }
}

}  // namespace
