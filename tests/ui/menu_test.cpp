// The highlight-bar menu under keys and the mouse, and the grid moves of the cursor keys.

#include "ui/menu.h"

#include <cstring>
#include <functional>
#include <set>

#include "tests/ui/ui_fixture.h"

namespace {

// The items fill rows 6 to 10 and columns 30 to 45; the border ring lies one cell outside, in rows
// 5 and 11 and columns 29 and 46.
constexpr int Top = 6, Left = 30, Count = 5, Width = 16;
// HighAttr has to be what MenuHighlight makes of TextAttr, here the two digits swapped, or
// Highlighted would find no bar.
constexpr uint8_t TextAttr = 0x03, HighAttr = 0x30, BorderAttr = 0x21;
const char* const Items[Count] = {"Alpha", "Bravo", "Charlie", "Delta", "Return"};

MenuSpec Menu(int initial) {
  MenuSpec m;
  m.top = Top;
  m.left = Left;
  m.count = Count;
  m.width = Width;
  m.items = Items;
  m.text_attr = TextAttr;
  m.border_attr = BorderAttr;
  m.initial = initial;
  m.title = " Test ";
  return m;
}

// The items whose whole bar is in the highlight attribute.
std::set<int> Highlighted() {
  std::set<int> rows;
  for (int i = 0; i < Count; ++i)
    if (AllAttr(Top + i, Left, Width, HighAttr)) rows.insert(i);
  return rows;
}

// Script actions run as soon as the menu polls after the entry before them, even within the pass
// that took that entry; a millisecond of delay first lets that pass finish.
void After(std::function<void()> action) {
  // The delay is an entry of its own in the script, so the action after it cannot run in the pass
  // that took the previous key.
  HeadlessPushDelay(1);
  HeadlessPushAction(std::move(action));
}

void Point(int col, int row) {
  // The position is captured by value because the action runs later, inside MenuSelect, when this
  // call has long returned. Button state 0 makes it a move without a click.
  After([=] { HeadlessMouseState(0, col, row); });
}

struct MenuCase {
  const char* name;
  int initial;
  // Only queues events; nothing happens until MenuSelect polls for them.
  std::function<void()> script;  // what happens first
  std::set<int> highlighted;     // then the bars seen, when the menu is still open
  // False where a click already closes the menu; an Enter queued then would stay behind and fail
  // the check for pending events.
  bool enter;                    // then Enter; without it the script has chosen
  int chosen;
};

// An initial item outside 0 to Count - 1 starts on 0, and the keys stop at the ends instead of
// going round. Clicks count only on the item cells themselves: column 45 is the last of the bar
// and chooses, column 46 is border and does not.
const MenuCase MenuCases[] = {
    {"Enter at once", 2, [] {}, {2}, true, 2},
    {"initial equal to count starts on 0", Count, [] {}, {0}, true, 0},
    {"negative initial starts on 0", -1, [] {}, {0}, true, 0},
    {"Down twice", 0, [] { HeadlessPushScan(ScanDown), HeadlessPushScan(ScanDown); }, {2}, true, 2},
    {"Up on the first item", 0, [] { HeadlessPushScan(ScanUp); }, {0}, true, 0},
    {"Down on the last item", 4, [] { HeadlessPushScan(ScanDown); }, {4}, true, 4},
    {"PgDn", 1, [] { HeadlessPushScan(ScanPgDn); }, {4}, true, 4},
    {"PgUp", 3, [] { HeadlessPushScan(ScanPgUp); }, {0}, true, 0},
    {"Escape, Home, End, Left, Right and letters change nothing",
     2,
     [] {
       // None of these may choose or move, so the Enter that follows still finds item 2.
       HeadlessPushKeys("\x1bxq ");
       for (uint8_t s : {ScanHome, ScanEnd, ScanLeft, ScanRight, ScanF1}) HeadlessPushScan(s);
     },
     {2},
     true,
     2},
    {"both buttons choose the last item anywhere",
     1,
     [] { HeadlessMouseClick(3, 0, 0); },
     {1},
     false,
     Count - 1},
    {"left click on an item chooses it",
     0,
     [] { HeadlessMouseClick(1, Left + 3, Top + 3); },
     {0},
     false,
     3},
    {"left click on the last cell of the bar",
     0,
     [] { HeadlessMouseClick(1, Left + Width - 1, Top + 1); },
     {0},
     false,
     1},
    {"left click right of the bar does nothing",
     0,
     [] { HeadlessMouseClick(1, Left + Width, Top + 1); },
     {0},
     true,
     0},
    {"left click on the title does nothing",
     2,
     [] { HeadlessMouseClick(1, Left + 6, Top - 1); },
     {2},
     true,
     2},
    {"left click on the bottom border does nothing",
     2,
     [] { HeadlessMouseClick(1, Left + 2, Top + Count); },
     {2},
     true,
     2},
    {"left click outside the window does nothing",
     2,
     [] { HeadlessMouseClick(1, 2, 20); },
     {2},
     true,
     2},
    {"right click on an item does nothing",
     2,
     [] { HeadlessMouseClick(2, Left + 2, Top + 2); },
     {2},
     true,
     2},
    {"the bar follows the pointer onto another item",
     0,
     [] { Point(Left + 4, Top + 3); },
     {3},
     true,
     3},
    {"keys move the bar while the pointer rests on an item",
     0,
     [] {
       // The pointer takes the bar to item 1 and the two Downs take it to 3. A pointer at rest
       // must not pull it back on each poll.
       Point(Left + 4, Top + 1);
       HeadlessPushScan(ScanDown);
       HeadlessPushScan(ScanDown);
     },
     {3},
     true,
     3},
    {"the pointer moved to a third item leaves one bar",
     0,
     [] {
       // The bar goes from 1 by key to 2 and by pointer to 4; neither of the items it left may
       // stay lit.
       Point(Left + 4, Top + 1);
       HeadlessPushScan(ScanDown);
       Point(Left + 4, Top + 4);
     },
     {4},
     true,
     4},
    {"the pointer back on the item it left takes the bar",
     0,
     [] {
       // The bar is on 2 when the pointer reaches 2, so nothing visible changes, yet the menu has
       // to note that move. Otherwise the return to item 1 would look like no movement and the bar
       // would stay on 2.
       Point(Left + 4, Top + 1);
       HeadlessPushScan(ScanDown);
       Point(Left + 4, Top + 2);
       Point(Left + 4, Top + 1);
     },
     {1},
     true,
     1},
    {"the pointer over the border does not move the bar",
     2,
     [] { Point(Left - 1, Top + 3); },
     {2},
     true,
     2},
};

TEST_F(UiTest, MenuUnderKeysAndMouse) {
  for (const MenuCase& c : MenuCases) {
    SCOPED_TRACE(c.name);
    // Cells that differ from their neighbours make any that were restored wrongly, or from the
    // wrong place, show up after the menu closes.
    FillPattern();
    std::vector<VideoCell> before = Snapshot();
    // MenuSelect returns only when an item is chosen, so the whole script has to be queued before
    // the call.
    c.script();
    std::set<int> seen;
    if (c.enter) {
      // Reads the bars after the script has been handled and just before Enter closes the menu.
      After([&] { seen = Highlighted(); });
      HeadlessPushKeys("\r");
    }
    EXPECT_EQ(MenuSelect(Menu(c.initial)), c.chosen);
    if (c.enter) {
      // Comparing whole sets catches a second bar left lit as well as a missing one.
      EXPECT_EQ(seen, c.highlighted);
    }
    EXPECT_EQ(HeadlessPending(), 0u);
    ExpectPageEquals(before);
  }
}

TEST_F(UiTest, MenuDrawsItemsTitleAndBar) {
  HeadlessPushAction([] {
    EXPECT_EQ(Chars(Top - 1, Left - 1, 1), "\xC9");
    // The title is centred over the items: (16 - 6) / 2 = 5 columns from the left.
    EXPECT_EQ(Chars(Top - 1, Left + 5, 6), " Test ");
    EXPECT_TRUE(AllAttr(Top - 1, Left + 5, 6, BorderAttr));
    for (int i = 0; i < Count; ++i) {
      EXPECT_EQ(Chars(Top + i, Left, Width),
                std::string(Items[i]) + std::string(Width - std::strlen(Items[i]), ' '));
      EXPECT_TRUE(AllAttr(Top + i, Left, Width, i == 1 ? HighAttr : TextAttr)) << i;
    }
    // The text cursor goes with the bar to its first cell.
    EXPECT_EQ(VideoPage().cursor_row, Top + 1);
    EXPECT_EQ(VideoPage().cursor_col, Left);
    EXPECT_TRUE(HeadlessMouseVisible());
  });
  HeadlessPushKeys("\r");
  EXPECT_EQ(MenuSelect(Menu(1)), 1);

  MenuSpec plain = Menu(0);
  plain.title = nullptr;
  HeadlessPushAction([] {
    // Without a title the top border has to be an unbroken line from corner to corner.
    EXPECT_EQ(Chars(Top - 1, Left - 1, Width + 2), "\xC9" + std::string(Width, '\xCD') + "\xBB");
  });
  HeadlessPushKeys("\r");
  EXPECT_EQ(MenuSelect(plain), 0);
}

TEST_F(UiTest, MenuInColourSampleModeShowsColoursAndNoBar) {
  MenuSpec m = Menu(0);
  m.colour_samples = true;
  HeadlessPushAction([] {
    // Item i shows its first five cells in attribute i, except that item 0 uses 7, since attribute
    // 0 is black on black and could not be read.
    EXPECT_TRUE(AllAttr(Top, Left, 5, 7));
    for (int i = 1; i < Count; ++i) EXPECT_TRUE(AllAttr(Top + i, Left, 5, i)) << i;
    EXPECT_TRUE(AllAttr(Top, Left + 6, Width - 6, TextAttr));
  });
  HeadlessPushScan(ScanDown);
  HeadlessPushScan(ScanDown);
  After([] {
    EXPECT_EQ(VideoPage().cursor_row, Top + 2);
    EXPECT_EQ(VideoPage().cursor_col, Left);
    // With no bar drawn, the text cursor is the only mark of the current item.
    EXPECT_TRUE(Highlighted().empty());
  });
  // The pointer rests on item 4, but Enter below still returns 2, where the keys left the cursor.
  // A click does choose in this mode, as the last call shows.
  Point(Left + 2, Top + 4);  // no following in this mode
  HeadlessPushKeys("\r");
  EXPECT_EQ(MenuSelect(m), 2);

  HeadlessMouseClick(1, Left + 1, Top + 3);
  EXPECT_EQ(MenuSelect(m), 3);
}

// The digits change places, but the bright bit of the old foreground is dropped, because as part
// of the background it would land in the blink bit: 0x1F gives 0x71 and not 0xF1. The old
// background keeps its top bit, so 0x9E gives 0x69.
TEST(MenuHighlight, SwapsForegroundAndBackground) {
  struct {
    uint8_t attr, high;
  } cases[] = {{0x03, 0x30}, {0x07, 0x70}, {0x1F, 0x71}, {0x21, 0x12}, {0x9E, 0x69}, {0x00, 0x00}};
  for (const auto& c : cases) EXPECT_EQ(MenuHighlight(c.attr), c.high) << int{c.attr};
}

TEST(NavKey, MovesOnTheGridAndStopsAtTheEnds) {
  // Grid rows 1..6, columns 2..10 in steps of 4.
  struct {
    uint8_t scan;
    // Some starts lie off the grid on purpose: Left from column 4 would reach 0 and stops at 2,
    // and Right from 8 would reach 12 and stops at 10.
    int col, row, want_col, want_row;
  } cases[] = {
      {ScanHome, 6, 3, 2, 3}, {ScanEnd, 6, 3, 10, 3},   {ScanUp, 6, 3, 6, 2},
      {ScanUp, 6, 1, 6, 1},   {ScanDown, 6, 3, 6, 4},   {ScanDown, 6, 6, 6, 6},
      {ScanPgUp, 6, 5, 6, 1}, {ScanPgDn, 6, 2, 6, 6},   {ScanLeft, 6, 3, 2, 3},
      {ScanLeft, 4, 3, 2, 3}, {ScanRight, 6, 3, 10, 3}, {ScanRight, 8, 3, 10, 3},
      {ScanIns, 6, 3, 6, 3},  {ScanF1, 6, 3, 6, 3},
  };
  for (const auto& c : cases) {
    int col = c.col, row = c.row;
    // The bounds go in as first row, first column, column step, last column, last row; the
    // position is changed in place.
    NavKey(c.scan, 1, 2, 4, 10, 6, &col, &row);
    EXPECT_EQ(col, c.want_col) << std::hex << int{c.scan} << " from " << c.col << "," << c.row;
    EXPECT_EQ(row, c.want_row) << std::hex << int{c.scan} << " from " << c.col << "," << c.row;
  }
}

}  // namespace
