/*
 * Exercises the simulated machine that stands in for clock, keyboard, mouse and screen, on which
 * time passes only when a test or a wait moves it. Tests push keys, delays, clicks and actions
 * into one ordered script, then call the same Pc and Video functions a program calls and look at
 * what comes out. An entry is reached only once those before it are dealt with, so the order of
 * pushes, polls and waits decides each result. Loops that could never end are expected to throw.
 * The state is shared by the whole process, which is why the fixture resets it before each test.
 */
#include "pc/headless/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/system.h"
#include "pc/video.h"
#include "tests/pc/print.h"

namespace {

struct HeadlessTest : ::testing::Test {
  void SetUp() override { HeadlessReset(); }
};

std::vector<KeyEvent> DrainKeys() {
  std::vector<KeyEvent> keys;
  // Draining stops at the first poll without a key, so keys behind an unfinished delay stay in the
  // script.
  for (KeyEvent key; PcKeyPoll(&key);) keys.push_back(key);
  return keys;
}

TEST_F(HeadlessTest, IdleJumpsTheClockByItsWaitAndAtLeastOne) {
  EXPECT_EQ(PcMillis(), 0u);
  PcIdle(750);
  EXPECT_EQ(PcMillis(), 750u);
  // Even a wait of 0 moves the clock by 1, so a loop that waits with no limit still makes time
  // pass.
  PcIdle(0);
  EXPECT_EQ(PcMillis(), 751u);
  HeadlessAdvance(49);
  EXPECT_EQ(PcMillis(), 800u);
}

TEST_F(HeadlessTest, ClockWrapsAt32Bits) {
  HeadlessSetTime(1000);
  // Setting the millisecond counter leaves calendar time alone: it still reads 1000 afterwards.
  HeadlessSetMillis(0xFFFFFFF0);
  EXPECT_EQ(PcTimeNow(), 1000);
  PcIdle(0x20);
  EXPECT_EQ(PcMillis(), 0x10u);
  // Unsigned subtraction gives the elapsed time across the wrap: 0x10 - 0xFFFFFFF0 is 0x20.
  EXPECT_EQ(static_cast<uint32_t>(PcMillis() - 0xFFFFFFF0u), 0x20u);
}

TEST_F(HeadlessTest, DelayStartedBeforeAClockJumpStillRunsItsFullTime) {
  HeadlessPushDelay(100);
  HeadlessPushKeys("k");
  HeadlessAdvance(50);
  HeadlessSetMillis(0xFFFFFFFF);
  KeyEvent key;
  // The 50 milliseconds before the jump earn nothing: the key is still held after 99 more and
  // comes with the 100th, while the counter wraps from 0xFFFFFFFF to 99.
  PcIdle(99);
  EXPECT_FALSE(PcKeyPoll(&key));
  PcIdle(1);
  EXPECT_TRUE(PcKeyPoll(&key));
}

TEST_F(HeadlessTest, PeerTicksAtEveryMillisecond) {
  std::vector<uint32_t> ticks;
  HeadlessPeer peer;
  peer.on_tick = [&](uint32_t now) { ticks.push_back(now); };
  HeadlessSetPeer(peer);
  PcIdle(3);
  HeadlessAdvance(2);
  // One wait of 3 and one advance of 2 give five separate ticks, so a peer sees no gap whichever
  // way time is moved.
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(HeadlessTest, WakeEndsAWaitEarly) {
  HeadlessPeer peer;
  peer.on_tick = [](uint32_t now) {
    if (now == 40) PcWake();
  };
  HeadlessSetPeer(peer);
  PcIdle(750);
  EXPECT_EQ(PcMillis(), 40u);
  PcIdle(100);  // the wake was taken: a full wait again
  EXPECT_EQ(PcMillis(), 140u);
}

TEST_F(HeadlessTest, PushedTextBecomesBiosPairs) {
  HeadlessPushKeys("a1 \r\x1b");
  HeadlessPushScan(0x3B);
  HeadlessPushKey(KeyEvent{0, 0x84});
  // Five characters, one scan code and one whole key event make seven entries.
  EXPECT_EQ(HeadlessPending(), 7u);
  std::vector<KeyEvent> expected = {{'a', 0x1E}, {'1', 0x02}, {' ', 0x39}, {13, 0x1C},
                                    {27, 0x01},  {0, 0x3B},   {0, 0x84}};
  EXPECT_EQ(DrainKeys(), expected);
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(HeadlessTest, DelayHoldsBackKeysUntilTheClockHasMoved) {
  HeadlessPushKeys("a");
  HeadlessPushDelay(500);
  HeadlessPushKeys("b");
  // The draining poll that finds no key also reaches the delay, which therefore starts at 0; 200
  // of its 500 milliseconds pass below, and the long wait is cut after the other 300.
  EXPECT_EQ(DrainKeys(), (std::vector<KeyEvent>{{'a', 0x1E}}));
  HeadlessAdvance(200);
  EXPECT_TRUE(DrainKeys().empty());
  PcIdle(1000);  // wakes when the key arrives, not at the end of the wait
  EXPECT_EQ(PcMillis(), 500u);
  EXPECT_EQ(DrainKeys(), (std::vector<KeyEvent>{{'b', 0x30}}));
}

TEST_F(HeadlessTest, DelayCountsFromWhenTheScriptReachesIt) {
  HeadlessPushKeys("a");
  HeadlessPushDelay(100);
  HeadlessPushKeys("b");
  HeadlessAdvance(300);  // the key before the delay is still waiting: the delay has not begun
  KeyEvent key;
  ASSERT_TRUE(PcKeyPoll(&key));
  EXPECT_FALSE(PcKeyPoll(&key));
  // The delay starts once 'a' is taken at 300, so 'b' is due at 400: not yet at 399, and there at
  // 400.
  HeadlessAdvance(99);
  EXPECT_FALSE(PcKeyPoll(&key));
  HeadlessAdvance(1);
  EXPECT_TRUE(PcKeyPoll(&key));
  EXPECT_EQ(key, (KeyEvent{'b', 0x30}));
}

TEST_F(HeadlessTest, ActionRunsWhenTheProgramComesBackForInput) {
  std::vector<std::string> log;
  HeadlessPushKeys("a");
  HeadlessPushAction([&] { log.push_back("action at " + std::to_string(PcMillis())); });
  HeadlessPushKeys("b");
  EXPECT_TRUE(log.empty());  // pushing runs nothing
  KeyEvent key;
  ASSERT_TRUE(PcKeyPoll(&key));
  EXPECT_TRUE(log.empty());  // the program has not yet dealt with 'a'
  HeadlessAdvance(5);
  // The action runs inside this poll and sees the clock at 5, not at 0 when 'a' was handed out.
  ASSERT_TRUE(PcKeyPoll(&key));
  EXPECT_EQ(key.ascii, 'b');
  EXPECT_EQ(log, (std::vector<std::string>{"action at 5"}));
}

TEST_F(HeadlessTest, ActionMayPushMoreScript) {
  HeadlessPushAction([] { HeadlessPushKeys("z"); });
  KeyEvent key;
  // A single poll runs the action and then delivers the key that the action has just pushed.
  ASSERT_TRUE(PcKeyPoll(&key));
  EXPECT_EQ(key, (KeyEvent{'z', 0x2C}));
}

TEST_F(HeadlessTest, IdleLimitFailsAProgramWaitingForAKeyThatNeverComes) {
  HeadlessSetIdleLimit(5000);
  KeyEvent key;
  auto wait_for_key = [&] {
    while (!PcKeyPoll(&key)) PcIdle(300);
  };
  EXPECT_THROW(wait_for_key(), HeadlessStuck);
  EXPECT_GE(PcMillis(), 5000u);
  // The limit may be overrun by less than one wait of 300.
  EXPECT_LT(PcMillis(), 5300u);
}

TEST_F(HeadlessTest, IdleLimitSparesALongDelayInTheScript) {
  HeadlessSetIdleLimit(1000);
  HeadlessPushDelay(5000);
  HeadlessPushKeys("q");
  KeyEvent key;
  while (!PcKeyPoll(&key)) PcIdle(300);
  EXPECT_EQ(key.ascii, 'q');
  // Sixteen waits reach 4800, and the next is cut short at 5000 when the key falls due. The limit
  // of 1000 does not fire because the script still has something to come.
  EXPECT_EQ(PcMillis(), 5000u);
}

TEST_F(HeadlessTest, IdleLimitCatchesAClickNobodyReads) {
  HeadlessSetIdleLimit(2000);
  // The click stays at the head of the script because only mouse calls take it; unlike a delay, it
  // must not hold off the idle limit.
  HeadlessMouseClick(1, 3, 4);
  KeyEvent key;
  auto keys_only = [&] {
    while (!PcKeyPoll(&key)) PcIdle(100);
  };
  EXPECT_THROW(keys_only(), HeadlessStuck);
}

TEST_F(HeadlessTest, ALoopThatPollsWithoutEverWaitingIsCaught) {
  KeyEvent key;
  auto spin = [&] {
    while (!PcKeyPoll(&key)) {
    }
  };
  // No wait moves the clock here, so the idle limit could not catch this loop; the polls
  // themselves have to be noticed, for keys and for the mouse alike.
  EXPECT_THROW(spin(), HeadlessStuck);
  uint16_t bx = 0, cx = 0, dx = 0;
  HeadlessMouseState(1, 0, 0);  // a button held that is never let go
  auto wait_release = [&] {
    do {
      PcMouseInt(3, &bx, &cx, &dx);
    } while (bx != 0);
  };
  EXPECT_THROW(wait_release(), HeadlessStuck);
}

TEST_F(HeadlessTest, PollingWithWaitsBetweenIsNoSpin) {
  HeadlessPushDelay(60 * 1000);  // a minute of polling once per millisecond
  HeadlessPushKeys("x");
  KeyEvent key;
  while (!PcKeyPoll(&key)) PcIdle(1);
  EXPECT_EQ(key.ascii, 'x');
}

TEST_F(HeadlessTest, ClickReportsPressOnceThenReleaseAtItsCell) {
  uint16_t bx = 0, cx = 0, dx = 0;
  ASSERT_EQ(PcMouseInt(0, &bx, &cx, &dx), 0xFFFF);
  // The pointer starts at another cell, so the reported position can only come from the click.
  HeadlessMouseState(0, 1, 1);
  HeadlessMouseClick(3, 10, 5);
  struct Report {
    uint16_t buttons, x, y;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> reports;
  for (int i = 0; i < 3; i++) {
    PcMouseInt(3, &bx, &cx, &dx);
    reports.push_back({bx, cx, dx});
  }
  // Cells become pixels at eight each, so column 10, row 5 reads 80, 40. The third report repeats
  // the released state: the press is not seen twice.
  EXPECT_EQ(reports, (std::vector<Report>{{3, 80, 40}, {0, 80, 40}, {0, 80, 40}}));
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(HeadlessTest, ClickWaitsForTheKeysBeforeIt) {
  uint16_t bx = 0, cx = 0, dx = 0;
  HeadlessPushKeys("a");
  HeadlessMouseClick(1, 2, 2);
  // This request comes while 'a' is still unread, so it must not reach past the key to the click.
  PcMouseInt(3, &bx, &cx, &dx);
  EXPECT_EQ(bx, 0);
  KeyEvent key;
  ASSERT_TRUE(PcKeyPoll(&key));
  EXPECT_FALSE(PcKeyPoll(&key));  // the click is next: no key behind it
  PcMouseInt(3, &bx, &cx, &dx);
  EXPECT_EQ(bx, 1);
}

TEST_F(HeadlessTest, NoDriverAnswersZeroReportsNoButtonsAndDropsClicks) {
  HeadlessSetMousePresent(false);
  HeadlessMouseState(1, 5, 5);
  HeadlessMouseClick(1, 5, 5);
  HeadlessPushKeys("k");
  // The nonzero start values show that the call itself writes 0 for the buttons.
  uint16_t bx = 7, cx = 7, dx = 7;
  EXPECT_EQ(PcMouseInt(0, &bx, &cx, &dx), 0);
  PcMouseInt(3, &bx, &cx, &dx);
  EXPECT_EQ(bx, 0);
  KeyEvent key;
  EXPECT_TRUE(PcKeyPoll(&key));  // the click did not block the script
  EXPECT_EQ(key.ascii, 'k');
}

TEST_F(HeadlessTest, PointerVisibilityFollowsTheDriversCounter) {
  uint16_t bx = 0, cx = 0, dx = 0;
  PcMouseInt(0, &bx, &cx, &dx);
  EXPECT_FALSE(HeadlessMouseVisible());
  PcMouseInt(1, &bx, &cx, &dx);
  EXPECT_TRUE(HeadlessMouseVisible());
  PcMouseInt(2, &bx, &cx, &dx);
  PcMouseInt(2, &bx, &cx, &dx);
  // Two hides need two shows: after this first one the pointer is still hidden.
  PcMouseInt(1, &bx, &cx, &dx);
  EXPECT_FALSE(HeadlessMouseVisible());
  PcMouseInt(1, &bx, &cx, &dx);
  EXPECT_TRUE(HeadlessMouseVisible());
}

TEST_F(HeadlessTest, RowsFollowWhatTheDisplayCanGive) {
  // Row 30 lies outside the 25-row page; growing to 43 rows must blank it and not bring this stale
  // cell into view.
  VideoPage().cells[30][0] = VideoCell{'x', 0x1F};
  EXPECT_EQ(VideoSetRows(43), 43);
  EXPECT_EQ(VideoPage().cells[30][0], (VideoCell{' ', 0x07}));
  VideoPage().cursor_row = 42;
  EXPECT_EQ(VideoSetRows(25), 25);
  EXPECT_EQ(VideoPage().cursor_row, 24);  // the cursor stays on the page
  HeadlessSetMaxRows(25);
  // The return value is the number of rows actually set, so a caller has to use it and not the
  // number it asked for.
  EXPECT_EQ(VideoSetRows(43), 25);
  EXPECT_EQ(VideoPage().rows, 25);
}

TEST_F(HeadlessTest, ScreenTextIsUtf8RowByRow) {
  VideoBuffer& page = VideoPage();
  const char* text = "A\x01\xC9\xCD\xBB";
  for (int col = 0; text[col] != '\0'; col++)
    page.cells[2][col].ch = static_cast<uint8_t>(text[col]);
  std::string row = HeadlessRowText(2);
  EXPECT_EQ(row.substr(0, 13), "A\u263A\u2554\u2550\u2557");
  // 'A' takes one byte and the four other glyphs three each, which makes 13; the remaining 75 of
  // the 80 columns are one-byte blanks.
  EXPECT_EQ(row.size(), 13u + 75u);
  std::string screen = HeadlessScreenText();
  size_t lines = 0;
  for (char ch : screen) lines += ch == '\n';
  EXPECT_EQ(lines, 25u);
  EXPECT_NE(screen.find(row + "\n"), std::string::npos);
  EXPECT_EQ(HeadlessRowText(25), "");
}

TEST_F(HeadlessTest, BeepsAreCounted) {
  VideoBeep();
  VideoBeep();
  EXPECT_EQ(HeadlessBeeps(), 2);
  HeadlessReset();
  EXPECT_EQ(HeadlessBeeps(), 0);
}

TEST_F(HeadlessTest, MonochromeSwitch) {
  EXPECT_FALSE(VideoMonochrome());
  HeadlessSetMonochrome(true);
  EXPECT_TRUE(VideoMonochrome());
}

TEST_F(HeadlessTest, ExitThrowsItsCodeAndStopsTheScreen) {
  ASSERT_EQ(PcScreenStart(), 0);
  EXPECT_TRUE(HeadlessScreenStarted());
  try {
    PcExit(3);
    // Reached only if PcExit comes back; otherwise the exception has already left the block.
    FAIL() << "PcExit returned";
  } catch (const HeadlessExit& exit) {
    EXPECT_EQ(exit.code, 3);
  }
  EXPECT_FALSE(HeadlessScreenStarted());
}

// The handler captures nothing, so it reports through these globals. They outlive a test and are
// cleared at its start.
int HandledSignal = 0;
int HandlerCalls = 0;

TEST_F(HeadlessTest, SignalRunsTheHandlerOnceAtTheNextPollOrWait) {
  HandledSignal = 0;
  HandlerCalls = 0;
  PcOnTerminate([](int signal_number) {
    HandledSignal = signal_number;
    HandlerCalls++;
  });
  // The signal is only noted here. The first poll delivers it, and the wait and poll after that
  // must not deliver it again.
  HeadlessSignal(15);
  EXPECT_EQ(HandlerCalls, 0);
  KeyEvent key;
  PcKeyPoll(&key);
  PcIdle(1);
  PcKeyPoll(&key);
  EXPECT_EQ(HandledSignal, 15);
  EXPECT_EQ(HandlerCalls, 1);
  HeadlessSignal(1);
  PcIdle(1);
  EXPECT_EQ(HandledSignal, 1);
  EXPECT_EQ(HandlerCalls, 2);
}

TEST_F(HeadlessTest, CalendarTimeFollowsTheClock) {
  HeadlessSetTime(636818700);  // 1990-03-07 14:05:00 UTC
  EXPECT_EQ(PcTimeNow(), 636818700);
  HeadlessAdvance(61000);
  // 61000 milliseconds are 61 seconds on the calendar clock.
  EXPECT_EQ(PcTimeNow(), 636818761);
}

TEST_F(HeadlessTest, ResetGivesAFreshState) {
  HeadlessPushKeys("abc");
  HeadlessAdvance(10);
  VideoPage().cells[0][0].ch = 'X';
  // The row count is changed directly, past VideoSetRows, and the reset has to restore it all the
  // same.
  VideoPage().rows = 43;
  HeadlessReset();
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_EQ(PcMillis(), 0u);
  EXPECT_EQ(VideoPage().rows, 25);
  EXPECT_EQ(VideoPage().cells[0][0], VideoCell{});
  EXPECT_EQ(VideoPage().cursor_shape, CursorUnderline);
}

}  // namespace
