// The video primitives on the page: scrolling, repeated cells, direct writes, and staying on the
// page whatever the coordinates.

#include "ui/video.h"

#include "tests/ui/ui_fixture.h"

namespace {

TEST_F(UiTest, ScrollUpAndDownMoveTheRectangleOnly) {
  FillPattern();
  std::vector<VideoCell> before = Snapshot();
  VidScrollUp(2, 3, 10, 8, 20, 0x4F);
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(CellAt(r, 15), before[(r + 2) * 80 + 15]) << r;
  for (int r = 7; r <= 8; ++r) EXPECT_EQ(CellAt(r, 15), (VideoCell{' ', 0x4F})) << r;
  EXPECT_EQ(CellAt(3, 9), before[3 * 80 + 9]);
  EXPECT_EQ(CellAt(3, 21), before[3 * 80 + 21]);
  EXPECT_EQ(CellAt(9, 15), before[9 * 80 + 15]);

  FillPattern();
  VidScrollDown(1, 3, 10, 8, 20, 0x4F);
  EXPECT_EQ(CellAt(3, 15), (VideoCell{' ', 0x4F}));
  for (int r = 4; r <= 8; ++r) EXPECT_EQ(CellAt(r, 15), before[(r - 1) * 80 + 15]) << r;

  FillPattern();
  VidScrollUp(0, 3, 10, 8, 20, 0x4F);  // 0 lines clears
  for (int r = 3; r <= 8; ++r) EXPECT_TRUE(AllAttr(r, 10, 11, 0x4F)) << r;
  EXPECT_EQ(Chars(5, 10, 11), std::string(11, ' '));

  FillPattern();
  VidSetCursor(2, 2);
  VidScrollUpHere(50, 0, 0, 40, 90);  // more lines than rows, corners off the page
  uint8_t here = before[2 * 80 + 2].attr;
  for (int r = 0; r < 25; ++r) EXPECT_TRUE(AllAttr(r, 0, 80, here)) << r;
}

TEST_F(UiTest, PutCellAndPutsStayOnThePage) {
  FillPattern();
  std::vector<VideoCell> before = Snapshot();
  VidSetCursor(4, 78);
  VidPutCell('#', 0x21, 4);  // runs on into the next row
  EXPECT_EQ(Chars(4, 78, 2), "##");
  EXPECT_EQ(Chars(5, 0, 2), "##");
  EXPECT_EQ(CellAt(5, 2), before[5 * 80 + 2]);
  EXPECT_EQ(VideoPage().cursor_row, 4);
  EXPECT_EQ(VideoPage().cursor_col, 78);

  VidSetCursor(24, 77);
  VidPutCell('#', 0x21, 1000);
  VidPuts("abcdefgh", 0x22);
  EXPECT_EQ(Chars(24, 77, 3), "abc");
  EXPECT_TRUE(AllAttr(24, 77, 3, 0x22));
  EXPECT_EQ(CellAt(25, 0), before[25 * 80]);  // past the rows in use nothing is written

  VidSetCursor(-3, 200);
  EXPECT_EQ(VideoPage().cursor_row, 0);
  EXPECT_EQ(VideoPage().cursor_col, 79);
  VidSetCursor(99, -1);
  EXPECT_EQ(VideoPage().cursor_row, 24);
  EXPECT_EQ(VideoPage().cursor_col, 0);
}

TEST_F(UiTest, CursorShape) {
  VidSetCursorShape(CursorBlock);
  EXPECT_EQ(VidGetCursorShape(), CursorBlock);
  EXPECT_EQ(VideoPage().cursor_shape, CursorBlock);
  VidSetCursorShape(CursorUnderline);
  EXPECT_EQ(VidGetCursorShape(), CursorUnderline);
}

}  // namespace
