// The scroll-back store and its view: what enters it from the receive window, the oldest line
// going when it is full, the colours kept, paging and searching, and that nothing received while
// the view is open is lost.
#include "terminal/scrollback.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "device/incoming.h"
#include "pc/mouse.h"
#include "terminal/commands.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

std::string Text(const VideoCell* line) {
  std::string text;
  for (int i = 0; i < ScrollBackWidth; ++i) text += static_cast<char>(line[i].ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void AddText(const std::string& text, uint8_t attr) {
  VideoCell cells[ScrollBackWidth];
  for (size_t i = 0; i < text.size() && i < ScrollBackWidth; ++i)
    cells[i] = VideoCell{static_cast<uint8_t>(text[i]), attr};
  ScrollBackAdd(cells, static_cast<int>(text.size()));
}

class ScrollBackStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { ScrollBackRelease(); }
};

TEST_F(ScrollBackStoreTest, TheOldestLineGoesWhenFullAndColoursStay) {
  ScrollBackAllocate(3);
  for (int i = 1; i <= 5; ++i) AddText("line " + std::to_string(i), static_cast<uint8_t>(0x10 + i));
  ASSERT_EQ(ScrollBackStore.used, 3);
  EXPECT_EQ(Text(ScrollBackLine(0)), "line 3");
  EXPECT_EQ(Text(ScrollBackLine(2)), "line 5");
  EXPECT_EQ(ScrollBackLine(2)[0].attr, 0x15);
  EXPECT_EQ(ScrollBackLine(2)[79].attr, 0x15);  // blanks after the text keep its colour
  EXPECT_EQ(ScrollBackLine(3), nullptr);
  EXPECT_EQ(ScrollBackLine(-1), nullptr);
  ScrollBackClear();
  EXPECT_EQ(ScrollBackStore.used, 0);
  EXPECT_EQ(ScrollBackStore.size, 3);
  AddText("after", 0x07);
  EXPECT_EQ(Text(ScrollBackLine(0)), "after");
}

TEST_F(ScrollBackStoreTest, NoStoreTakesNothing) {
  ScrollBackAllocate(0);
  AddText("dropped", 0x07);
  EXPECT_EQ(ScrollBackStore.used, 0);
  EXPECT_EQ(ScrollBackLine(0), nullptr);
  ScrollBackAllocate(900);
  EXPECT_EQ(ScrollBackStore.size, 900);
}

class ScrollBackScreenTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    ScrollBackAllocate(200);
  }
  void TearDown() override {
    TerminalFixture::TearDown();
    ScrollBackRelease();
  }
  // count received lines "text 1" .. for the polls.
  void Receive(int first, int count) {
    for (int i = first; i < first + count; ++i)
      for_polls.push_back(SentFrame{'0', "text " + std::to_string(i) + "\r\n"});
  }
};

TEST_F(ScrollBackScreenTest, LinesScrolledOffAreKeptAndShownWithPgUp) {
  Receive(1, 40);  // 41 lines with the channel header: 26 scroll off a 15-row window
  std::string view_top, view_last, status, found;
  HeadlessPushDelay(20000);  // one frame a poll
  HeadlessPushScan(ScanPgUp);
  AfterKeys([&] {
    view_top = Cells(0, 0, 20);
    view_last = Cells(23, 0, 20);
    status = Cells(24, 0, 80);
  });
  HeadlessPushScan(ScanHome);
  AfterKeys([&] { found = Cells(0, 0, 20); });
  HeadlessPushScan(ScanEnd);
  HeadlessPushScan(ScanF3);  // find back
  Keys("TEXT 1\r");
  AfterKeys([&] { found += "|" + Cells(0, 0, 20); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  ASSERT_EQ(ScrollBackStore.used, 27);
  EXPECT_EQ(Text(ScrollBackLine(0)), "Channel 0:");
  EXPECT_EQ(Text(ScrollBackLine(26)), "text 26");
  EXPECT_EQ(ScrollBackLine(1)[0].attr, Colour(SlotRxText));
  EXPECT_EQ(view_top.substr(0, 6), "text 3");
  EXPECT_EQ(view_last.substr(0, 7), "text 26");
  EXPECT_NE(status.find("Scroll Back"), std::string::npos);
  EXPECT_NE(status.find("of 27"), std::string::npos);
  EXPECT_EQ(found, "Channel 0:          |text 1              ");
}

// The status line fills its row and no more: its last word is whole in the last columns, and a
// click there leaves the view.
TEST_F(ScrollBackScreenTest, TheStatusLineFitsItsRow) {
  for (int i = 0; i < 30; ++i) AddText("old " + std::to_string(i), 0x07);
  HeadlessSetMousePresent(true);
  std::string status, after_click;
  HeadlessPushDelay(1000);
  HeadlessPushScan(ScanPgUp);
  AfterKeys([&] { status = Cells(24, 0, 80); });
  HeadlessMouseClick(MouseButtonLeft, 78, 24);
  HeadlessPushDelay(1000);
  HeadlessPushAction([&] { after_click = Cells(24, 0, 80); });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(status,
            " Scroll Back    7-30   of 30   Home End PgUp PgDn \x18\x19 F3:Find Back F4:Find On "
            "ESC");
  EXPECT_EQ(after_click.find("Find On"), std::string::npos) << after_click;
}

TEST_F(ScrollBackScreenTest, NothingReceivedWhileTheViewIsOpenIsLost) {
  for (int i = 0; i < 30; ++i) AddText("old " + std::to_string(i), 0x07);
  std::string after;
  HeadlessPushDelay(1000);
  HeadlessPushScan(ScanPgUp);
  HeadlessPushAction([&] { Receive(1, 3); });
  HeadlessPushDelay(5000);  // the view waits; the polls wait with it
  Esc();                    // back to the live screen, which catches up
  HeadlessPushDelay(3000);
  HeadlessPushAction([&] { after = Cells(0, 0, 80) + Cells(1, 0, 80) + Cells(3, 0, 80); });
  Esc();
  RunScreen(ModePacket);
  EXPECT_NE(after.find("Channel 0:"), std::string::npos);
  EXPECT_NE(after.find("text 1"), std::string::npos);
  EXPECT_NE(after.find("text 3"), std::string::npos);
}

TEST_F(ScrollBackScreenTest, CtrlPgUpEmptiesTheStoreAndItSurvivesLeavingTheScreen) {
  AddText("kept over screens", 0x07);
  Esc();
  RunScreen(ModeBaudot);
  EXPECT_EQ(ScrollBackStore.used, 1);
  HeadlessPushScan(ScanCtrlPgUp);
  HeadlessPushDelay(500);
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(ScrollBackStore.used, 0);
}

}  // namespace
