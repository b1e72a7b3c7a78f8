// Keyboard and mouse: the key pair, waiting for a key, the mouse set-up and the click convention.

#include "pc/clock.h"
#include "tests/ui/ui_fixture.h"

namespace {

TEST_F(UiTest, KbdPollReportsNoKeyAsZeroAndKeysAsPairs) {
  uint8_t scan = 99;
  EXPECT_EQ(KbdPoll(&scan), 0);
  EXPECT_EQ(scan, 0);
  HeadlessPushScan(ScanF10);
  HeadlessPushKey(KeyEvent{'a', 0x1E});
  EXPECT_EQ(KbdPoll(&scan), 0);
  EXPECT_EQ(scan, ScanF10);
  EXPECT_EQ(KbdPoll(&scan), 'a');
  EXPECT_EQ(scan, 0x1E);
  EXPECT_EQ(KbdPoll(&scan), 0);
  EXPECT_EQ(scan, 0);
}

TEST_F(UiTest, KbdReadWaitsForTheKey) {
  HeadlessPushDelay(250);
  HeadlessPushKey(KeyEvent{'k', 0x25});
  uint32_t start = PcMillis();
  uint8_t scan = 0;
  EXPECT_EQ(KbdRead(&scan), 'k');
  EXPECT_EQ(scan, 0x25);
  EXPECT_GE(PcMillis() - start, 250u);
}

// Where the pointer can go after the set-up: function 8 limits it to the rows in use.
int LowestRowReachable() {
  HeadlessMouseState(0, 10, 60);
  MouseRead();
  return MouseY / 8;
}

TEST_F(UiTest, MouseInitLimitsThePointerToTheRowsInUse) {
  WinCloseAll();
  ASSERT_TRUE(ScreenInit(7, true));
  MouseInit(true);
  EXPECT_EQ(MouseButtons, 0);
  EXPECT_EQ(LowestRowReachable(), 42);
  WinCloseAll();
  ScreenInit(7, false);
  MouseInit(true);
  EXPECT_EQ(LowestRowReachable(), 24);

  ProgramConfig.init_mouse_cursor = 1;
  MouseInit(false);
  EXPECT_EQ(LowestRowReachable(), 24);
  EXPECT_FALSE(HeadlessMouseVisible());  // the reset hides the pointer until a screen shows it
}

TEST_F(UiTest, WithoutAMouseEverythingReportsNoButtons) {
  HeadlessSetMousePresent(false);
  MouseInit(true);
  HeadlessMouseState(1, 5, 5);
  MouseRead();
  EXPECT_EQ(MouseButtons, 0);
  EXPECT_EQ(MouseCall(0, nullptr, nullptr, nullptr), 0);
}

TEST_F(UiTest, ClickIsTakenWhereThePressWasSeen) {
  HeadlessMouseState(1, 12, 7);
  MouseRead();
  EXPECT_EQ(MouseButtons, 1);
  HeadlessPushDelay(40);  // held for a while, then let go somewhere else
  HeadlessPushAction([] { HeadlessMouseState(0, 60, 20); });
  uint32_t start = PcMillis();
  MouseWaitRelease();
  EXPECT_GE(PcMillis() - start, 40u);
  EXPECT_EQ(MouseX, 12);
  EXPECT_EQ(MouseY, 7);
  EXPECT_EQ(MouseButtons, 1);
}

TEST_F(UiTest, BothButtonsTogetherAreThree) {
  HeadlessMouseClick(3, 40, 10);
  MouseRead();
  EXPECT_EQ(MouseButtons, 3);
  MouseWaitRelease();
  EXPECT_EQ(MouseX, 40);
  EXPECT_EQ(MouseY, 10);
  MouseRead();
  EXPECT_EQ(MouseButtons, 0);
}

}  // namespace
