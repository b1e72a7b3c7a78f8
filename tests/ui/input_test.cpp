// Keyboard and mouse: the key pair, waiting for a key, the mouse set-up and the click convention.

#include "ui/input.h"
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
  const MouseClick click = MouseWaitRelease();
  EXPECT_GE(PcMillis() - start, 40u);
  EXPECT_EQ(click.col, 12);
  EXPECT_EQ(click.row, 7);
  EXPECT_EQ(click.buttons, 1);
}

TEST_F(UiTest, BothButtonsTogetherAreThree) {
  HeadlessMouseClick(3, 40, 10);
  MouseRead();
  EXPECT_EQ(MouseButtons, 3);
  const MouseClick click = MouseWaitRelease();
  EXPECT_EQ(click.col, 40);
  EXPECT_EQ(click.row, 10);
  MouseRead();
  EXPECT_EQ(MouseButtons, 0);
}

// A terminal can lose a release: the wait for it ends after a second, and the press does not
// count again on the next read as if it were a new click.
TEST_F(UiTest, ALostReleaseEndsTheWaitAndIsNotClickedAgain) {
  HeadlessMouseState(1, 12, 7);  // pressed, and the release never comes
  MouseRead();
  ASSERT_EQ(MouseButtons, 1);
  const uint32_t start = PcMillis();
  const MouseClick click = MouseWaitRelease();
  EXPECT_GE(PcMillis() - start, 1000u);
  EXPECT_LT(PcMillis() - start, 1500u);
  EXPECT_EQ(click.col, 12);
  EXPECT_EQ(click.row, 7);
  MouseRead();
  EXPECT_EQ(MouseButtons, 0);
  HeadlessMouseState(1, 30, 9);  // a new press elsewhere is a click again
  MouseRead();
  EXPECT_EQ(MouseButtons, 1);
}

TEST_F(UiTest, AKeyEndsTheWaitForARelease) {
  HeadlessMouseState(1, 12, 7);
  MouseRead();
  HeadlessPushDelay(50);
  HeadlessPushKeys("x");
  const uint32_t start = PcMillis();
  MouseWaitRelease();
  EXPECT_LT(PcMillis() - start, 200u);
  EXPECT_EQ(KbdRead(nullptr), 'x');  // the key stays for whoever reads it
}

// Terminals report one button an event: a right press while the left is held makes both.
TEST_F(UiTest, ARightPressWhileTheLeftIsHeldIsBothButtons) {
  HeadlessMouseState(1, 40, 10);
  MouseRead();
  HeadlessPushDelay(20);
  HeadlessPushAction([] { HeadlessMouseState(3, 40, 10); });
  HeadlessPushDelay(20);
  HeadlessPushAction([] { HeadlessMouseState(0, 40, 10); });
  const MouseClick click = MouseWaitRelease();
  EXPECT_EQ(click.buttons, 3);
  EXPECT_EQ(click.pressed, 1);
}

// One turn gives the key and the click in the cells of the window named, or of the screen; the
// shared position stays in the driver's pixels.
TEST_F(UiTest, AnInputTurnGivesTheKeyAndTheClickInWindowCells) {
  TextWindow* w = WinOpen(5, 10, 4, 20, 1, 0x1B, 0x12);
  HeadlessPushKeys("a");
  HeadlessMouseClick(1, 12, 7);
  InputTurn turn = InputRead(w);
  EXPECT_EQ(turn.ascii, 'a');
  EXPECT_EQ(turn.buttons, 1);
  EXPECT_EQ(turn.row, 2);
  EXPECT_EQ(turn.col, 2);
  EXPECT_EQ(MouseX, 12 * 8);
  EXPECT_EQ(MouseY, 7 * 8);
  EXPECT_TRUE(InputLeftClickOn(turn, 2, 2, 2));
  EXPECT_FALSE(InputLeftClickOn(turn, 2, 3, 9));

  turn = InputRead(w);  // nothing: the pointer rests where the click left it
  EXPECT_TRUE(InputQuiet(turn));
  EXPECT_EQ(turn.buttons, 0);
  EXPECT_EQ(turn.row, 2);
  EXPECT_EQ(turn.col, 2);

  HeadlessMouseClick(2, 40, 9);  // on the bottom border, in screen cells without a window
  turn = InputRead(nullptr);
  EXPECT_FALSE(InputKey(turn));
  EXPECT_EQ(turn.buttons, 2);
  EXPECT_EQ(turn.row, 9);
  EXPECT_EQ(turn.col, 40);
  EXPECT_FALSE(InputLeftClickOn(turn, 9, 0, 79));
  WinClose(w);
}

// A screen that does not read the mouse (a prompt waiting in KbdRead) drops a click made while it
// is open, so the click does not act on the screen below afterwards.
TEST_F(UiTest, AClickWhileAPromptWaitsIsDropped) {
  HeadlessMouseClick(1, 40, 15);
  HeadlessPushKeys("q");
  EXPECT_EQ(KbdRead(nullptr), 'q');
  MouseRead();
  EXPECT_EQ(MouseButtons, 0);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
