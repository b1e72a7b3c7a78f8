/*
 * Tests the mouse driver's numbered calls and the queue that feeds it, both working on plain
 * structs without a terminal. Positions are kept in pixels, eight to a cell, and clamped to the
 * page. A driver call reads or changes the MouseDriver directly, while queued reports reach it
 * only through MouseQueueTake, which applies movement up to and including the next button change.
 * That stop lets a slow poller see both press and release of a quick click.
 */
#include "pc/mousedrv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Passes the registers by address and returns them as the call left them, so values given in and
// answers given back share the same fields.
Registers Call(MouseDriver* mouse, uint16_t function, uint16_t bx = 0, uint16_t cx = 0,
               uint16_t dx = 0, int rows = 25) {
  Registers r{0, bx, cx, dx};
  r.ax = MouseDriverCall(mouse, rows, function, &r.bx, &r.cx, &r.dx);
  return r;
}

TEST(MouseDriver, ResetAnswersPresentHidesAndRestoresDefaults) {
  MouseDriver mouse;
  mouse.hide_count = 0;
  mouse.screen_mask = 0x1234;
  mouse.y_max = 16;
  Registers r = Call(&mouse, 0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(mouse.hide_count, 1);
  EXPECT_EQ(mouse.screen_mask, MouseDefaultScreenMask);
  EXPECT_EQ(mouse.y_max, 25 * 8 - 1);
  // The lower edge follows the rows passed in: 25 give 199, 43 give 343.
  Call(&mouse, 0, 0, 0, 0, 43);
  EXPECT_EQ(mouse.y_max, 43 * 8 - 1);
}

TEST(MouseDriver, ShowHideCountsAsTheDosDriver) {
  MouseDriver mouse;
  mouse.used = true;
  // Reset keeps the used flag set above; without it the pointer would stay hidden after the show
  // below.
  Call(&mouse, 0);
  int row = 0, col = 0;
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 1);
  EXPECT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
  // The hide count stops at 0, so the single hide that follows is enough to remove the pointer.
  Call(&mouse, 1);  // a show too many does not bank a hide
  Call(&mouse, 2);
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 2);
  // The count goes from 2 to 1 here, and the pointer returns only when the next show brings it to
  // 0.
  Call(&mouse, 1);
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 1);
  EXPECT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
}

// A mouse nobody has used in this terminal shows no pointer: it would only hide a cell.
TEST(MouseDriver, NoPointerUntilTheMouseIsUsed) {
  MouseDriver mouse;
  Call(&mouse, 0);
  Call(&mouse, 1);
  int row = 0, col = 0;
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  mouse.used = true;
  EXPECT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
}

TEST(MouseDriver, PositionInPixelsEightPerCell) {
  MouseDriver mouse;
  mouse.used = true;
  Call(&mouse, 0);
  mouse.buttons = 3;
  MouseDriverMoveTo(&mouse, 79, 24);
  Registers r = Call(&mouse, 3);
  EXPECT_EQ(r.bx, 3);
  EXPECT_EQ(r.cx, 79 * 8);
  EXPECT_EQ(r.dx, 24 * 8);
  // Function 4 keeps the exact pixels; only the pointer's cell rounds down, 60 / 8 to row 7 and
  // 100 / 8 to column 12.
  Call(&mouse, 4, 0, 100, 60);
  r = Call(&mouse, 3);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 60);
  int row = 0, col = 0;
  Call(&mouse, 1);
  ASSERT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 12);
  // Column 200 would be pixel 1600 and is held at 639, the last pixel of 80 columns; row -3 is
  // held at 0.
  MouseDriverMoveTo(&mouse, 200, -3);  // off the screen: kept on it
  r = Call(&mouse, 3);
  EXPECT_EQ(r.cx, 639);
  EXPECT_EQ(r.dx, 0);
}

TEST(MouseDriver, VerticalRangeClampsThePointer) {
  MouseDriver mouse;
  Call(&mouse, 0, 0, 0, 0, 43);
  MouseDriverMoveTo(&mouse, 0, 42);
  EXPECT_EQ(Call(&mouse, 3).dx, 42 * 8);
  // A narrower range pulls the pointer in at once, from 336 to 192, and goes on limiting later
  // moves.
  Call(&mouse, 8, 0, 0, 24 * 8);  // back to 25 rows
  EXPECT_EQ(Call(&mouse, 3).dx, 24 * 8);
  MouseDriverMoveTo(&mouse, 0, 42);
  EXPECT_EQ(Call(&mouse, 3).dx, 24 * 8);
  Call(&mouse, 8, 0, 80, 16);  // given the wrong way round
  EXPECT_EQ(mouse.y_min, 16);
  EXPECT_EQ(mouse.y_max, 80);
}

TEST(MouseDriver, TextPointerMasks) {
  MouseDriver mouse;
  Call(&mouse, 10, 0, 0x40FF, 0x4000);
  EXPECT_EQ(mouse.screen_mask, 0x40FF);
  EXPECT_EQ(mouse.pointer_mask, 0x4000);
  // The cell is the word 0x1741: the screen mask 0x40FF leaves 0x0041, and the pointer mask 0x4000
  // makes it 0x4041, so the character stays and the attribute becomes 0x40.
  EXPECT_EQ(MouseDriverPointerLook(mouse, VideoCell{'A', 0x17}), (VideoCell{'A', 0x40}));
  Call(&mouse, 10, 1, 0x0000, 0x0000);  // the hardware cursor: masks unchanged
  EXPECT_EQ(mouse.screen_mask, 0x40FF);
}

TEST(MouseDriver, WithoutADriverNothingHappens) {
  MouseDriver mouse;
  mouse.present = false;
  mouse.buttons = 1;
  mouse.hide_count = 0;
  EXPECT_EQ(Call(&mouse, 0).ax, 0);
  // The held button in the struct is not reported, and the 9 passed in is overwritten with 0.
  Registers r = Call(&mouse, 3, 9, 9, 9);
  EXPECT_EQ(r.bx, 0);
  Call(&mouse, 10, 0, 0x1111, 0x2222);
  EXPECT_EQ(mouse.screen_mask, MouseDefaultScreenMask);
  int row = 0, col = 0;
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
}

}  // namespace

namespace {

struct Seen {
  uint16_t buttons;
  int col, row;
  bool operator==(const Seen&) const = default;
};

// What successive position requests report while reports wait in the queue.
std::vector<Seen> Polls(MouseQueue* queue, MouseDriver* mouse, int count) {
  std::vector<Seen> seen;
  for (int i = 0; i < count; i++) {
    MouseQueueTake(queue, mouse);
    // Pixels are divided back into cells, so the expected values can be written as columns and
    // rows.
    seen.push_back({mouse->buttons, mouse->x / 8, mouse->y / 8});
  }
  return seen;
}

TEST(MouseQueue, PressAndReleaseBetweenTwoPollsAreBothSeen) {
  MouseQueue queue;
  MouseDriver mouse;
  MouseQueueAdd(&queue, 5, 5, 0, 0, 25);   // moved
  MouseQueueAdd(&queue, 10, 4, 2, 0, 25);  // right down
  MouseQueueAdd(&queue, 11, 4, 0, 2, 25);  // right up, a cell further
  MouseQueueAdd(&queue, 20, 3, 0, 0, 25);  // moved on
  // The first poll swallows the move to 5, 5 and stops at the press; the second stops at the
  // release; the third takes the last move.
  EXPECT_EQ(Polls(&queue, &mouse, 3), (std::vector<Seen>{{2, 10, 4}, {0, 11, 4}, {0, 20, 3}}));
}

TEST(MouseQueue, MotionAloneIsTakenInOneGo) {
  MouseQueue queue;
  MouseDriver mouse;
  for (int col = 0; col < 30; col++) MouseQueueAdd(&queue, col, 2, 0, 0, 25);
  EXPECT_EQ(Polls(&queue, &mouse, 1), (std::vector<Seen>{{0, 29, 2}}));
}

TEST(MouseQueue, ClickInOneReportIsPressThenRelease) {
  MouseQueue queue;
  MouseDriver mouse;
  MouseQueueAdd(&queue, 7, 7, 1, 1, 25);
  // One report carrying both masks still takes two polls, or the press would never be seen.
  EXPECT_EQ(Polls(&queue, &mouse, 2), (std::vector<Seen>{{1, 7, 7}, {0, 7, 7}}));
}

TEST(MouseQueue, BothButtonsHeldTogether) {
  MouseQueue queue;
  MouseDriver mouse;
  MouseQueueAdd(&queue, 1, 1, 1, 0, 25);
  MouseQueueAdd(&queue, 1, 1, 2, 0, 25);
  MouseQueueAdd(&queue, 1, 1, 0, 1, 25);
  MouseQueueAdd(&queue, 1, 1, 0, 2, 25);
  // Each report changes only its own bit, so the state runs 1, 3, 2, 0.
  EXPECT_EQ(Polls(&queue, &mouse, 4),
            (std::vector<Seen>{{1, 1, 1}, {3, 1, 1}, {2, 1, 1}, {0, 1, 1}}));
}

TEST(MouseQueue, PressBesideThePageIsIgnoredButItsReleaseCounts) {
  MouseQueue queue;
  MouseDriver mouse;
  MouseQueueAdd(&queue, 85, 3, 1, 0, 25);  // right of the 80 columns
  MouseQueueAdd(&queue, 85, 3, 0, 1, 25);
  MouseQueueAdd(&queue, 3, 30, 1, 0, 25);                                // below the 25 rows
  // The ignored presses still count as movement, so a single poll takes all three reports and ends
  // at row 30 held to 24.
  EXPECT_EQ(Polls(&queue, &mouse, 1), (std::vector<Seen>{{0, 3, 24}}));  // no button held
  MouseQueueAdd(&queue, 3, 3, 1, 0, 25);                                 // pressed on the page
  // If this release were dropped for being off the page, the button would seem held from then on;
  // it counts, at column 79.
  MouseQueueAdd(&queue, 90, 3, 0, 1, 25);                                // released off it
  EXPECT_EQ(Polls(&queue, &mouse, 2), (std::vector<Seen>{{1, 3, 3}, {0, 79, 3}}));
}

TEST(MouseQueue, AFloodKeepsTheNewestReports) {
  MouseQueue queue;
  MouseDriver mouse;
  for (size_t i = 0; i < MouseQueueMax + 100; i++) MouseQueueAdd(&queue, 1, 1, 0, 0, 25);
  EXPECT_EQ(queue.reports.size(), MouseQueueMax);
  // The queue is already full, so this press gets in at the cost of an older report, and one poll
  // reaches it past all the movement.
  MouseQueueAdd(&queue, 2, 2, 1, 0, 25);
  EXPECT_EQ(Polls(&queue, &mouse, 1), (std::vector<Seen>{{1, 2, 2}}));
}

}  // namespace
