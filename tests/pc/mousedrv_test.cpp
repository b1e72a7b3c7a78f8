#include "pc/mousedrv.h"

#include <gtest/gtest.h>

namespace {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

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
  Call(&mouse, 0, 0, 0, 0, 43);
  EXPECT_EQ(mouse.y_max, 43 * 8 - 1);
}

TEST(MouseDriver, ShowHideCountsAsTheDosDriver) {
  MouseDriver mouse;
  Call(&mouse, 0);
  int row = 0, col = 0;
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 1);
  EXPECT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 1);  // a show too many does not bank a hide
  Call(&mouse, 2);
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 2);
  Call(&mouse, 1);
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
  Call(&mouse, 1);
  EXPECT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
}

TEST(MouseDriver, PositionInPixelsEightPerCell) {
  MouseDriver mouse;
  Call(&mouse, 0);
  mouse.buttons = 3;
  MouseDriverMoveTo(&mouse, 79, 24);
  Registers r = Call(&mouse, 3);
  EXPECT_EQ(r.bx, 3);
  EXPECT_EQ(r.cx, 79 * 8);
  EXPECT_EQ(r.dx, 24 * 8);
  Call(&mouse, 4, 0, 100, 60);
  r = Call(&mouse, 3);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 60);
  int row = 0, col = 0;
  Call(&mouse, 1);
  ASSERT_TRUE(MouseDriverPointerCell(mouse, 25, &row, &col));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 12);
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
  Registers r = Call(&mouse, 3, 9, 9, 9);
  EXPECT_EQ(r.bx, 0);
  Call(&mouse, 10, 0, 0x1111, 0x2222);
  EXPECT_EQ(mouse.screen_mask, MouseDefaultScreenMask);
  int row = 0, col = 0;
  EXPECT_FALSE(MouseDriverPointerCell(mouse, 25, &row, &col));
}

}  // namespace
