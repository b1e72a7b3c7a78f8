// The program parameter menu: its texts, the switches, the COM port and baud rate with what they
// do to the link, the window sizes, and the scroll-back store's resizing, also when there is no
// memory for it. The main menu's part: LinkReinitialise after a baud rate, not after a COM port.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/mainmenu.h"
#include "pc/mouse.h"
#include "setup/params_menu.h"
#include "tests/setup/setup_fixture.h"
#include "ui/mouse.h"

namespace {

// The menu's first row and column on the screen.
constexpr int MenuRow = 9, MenuCol = 22;

void* NoMemory(size_t, size_t) {
  return nullptr;
}

class ParamsMenuTest : public SetupTest {
 protected:
  void TearDown() override {
    LineStoreAllocate = std::calloc;
    ScrollBackRelease();
    SetupTest::TearDown();
  }
  // Chooses item (0 to 9) of the menu, the highlight standing on from.
  static void Choose(int item, int from = 0) {
    if (item > from) Scan(ScanDown, item - from);
    if (item < from) Scan(ScanUp, from - item);
    Key(KeyEnter);
  }
  // Leaves the menu from the item last chosen.
  static void Leave() {
    Scan(ScanPgDn);
    Key(KeyEnter);
  }
  static std::string Item(int item) { return Cells(MenuRow + item, MenuCol, 35); }
};

TEST_F(ParamsMenuTest, ShowsEverySettingInItsItem) {
  std::vector<std::string> items;
  std::string title;
  Then([&] {
    title = Row(MenuRow - 1);
    for (int i = 0; i < 10; ++i) items.push_back(Item(i));
  });
  Leave();
  EXPECT_EQ(ProgramParamMenu(), 0);
  EXPECT_NE(title.find("VORLANE Parameter Menu"), std::string::npos) << title;
  const std::vector<std::string> expected = {
      "Unknown Command Errors   (Enabled) ", "Initialization of PK-232 (Enabled) ",
      "Specify Com Port         (Port 1)  ", "Specify Baud Rate        (9600)    ",
      "Initialize Mouse Cursor  (Disabled)", "Rx Window (25 line mode) (15)      ",
      "Rx Window (43 line mode) (28)      ", "Save/Restore Mail        (Disabled)",
      "Scroll Back Buffer Size    (200)   ", "Return to Previous Menu            ",
  };
  EXPECT_EQ(items, expected);
}

TEST_F(ParamsMenuTest, EachSwitchChosenTwiceComesBack) {
  const struct {
    int item;
    int16_t* field;
  } switches[] = {
      {0, &ProgramConfig.unknown_command_errors},
      {1, &ProgramConfig.init_pk232},
      {4, &ProgramConfig.init_mouse_cursor},
      {7, &ProgramConfig.save_restore_mail},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.item);
    Fresh();
    const int16_t before = *s.field;
    int16_t between = before;
    std::string text;
    Choose(s.item);
    Then([&] {
      between = *s.field;
      text = Item(s.item);
    });
    Key(KeyEnter);  // the menu comes back on the item chosen
    Leave();
    EXPECT_EQ(ProgramParamMenu(), 0);
    EXPECT_EQ(between, before == 0 ? 1 : 0);
    EXPECT_EQ(text.substr(25), between != 0 ? "(Enabled) " : "(Disabled)");
    EXPECT_EQ(*s.field, before);
  }
}

// The pointer's vertical range, which MouseInit sets to the whole screen: where a pointer sent to
// the last row ends up.
int PointerRowAfterMoveToBottom() {
  uint16_t bx = 0, cx = 0, dx = 24 * MousePixelsPerCell;
  MouseCall(MouseMovePointer, &bx, &cx, &dx);
  MouseCall(MousePosition, &bx, &cx, &dx);
  return dx / MousePixelsPerCell;
}
void LimitPointerToTopRows() {
  uint16_t bx = 0, cx = 0, dx = 10 * MousePixelsPerCell;
  MouseCall(MouseVerticalRange, &bx, &cx, &dx);
}

TEST_F(ParamsMenuTest, TurningTheMousePointerOnSetsTheMouseUpAtOnce) {
  LimitPointerToTopRows();
  Choose(4);
  Leave();
  ProgramParamMenu();
  EXPECT_EQ(ProgramConfig.init_mouse_cursor, 1);
  EXPECT_EQ(PointerRowAfterMoveToBottom(), 24);
}

TEST_F(ParamsMenuTest, TurningItOffLeavesTheMouseAlone) {
  ProgramConfig.init_mouse_cursor = 1;
  Then(LimitPointerToTopRows);  // after the menu opened, which sets the mouse up for the switch
  Choose(4);
  Leave();
  ProgramParamMenu();
  EXPECT_EQ(ProgramConfig.init_mouse_cursor, 0);
  EXPECT_EQ(PointerRowAfterMoveToBottom(), 10);
}

TEST_F(ParamsMenuTest, ABaudRateWaitsForTheEndOfTheMenuAndIsReported) {
  const struct {
    int rate_item;
    int16_t rate;
  } cases[] = {{2, 4800}, {3, 9600}, {0, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    Fresh();
    std::string text;
    Choose(3);
    Choose(c.rate_item);
    Then([&] { text = Item(3); });
    Leave();
    EXPECT_EQ(ProgramParamMenu(), 1);
    EXPECT_EQ(ProgramConfig.baud_rate, c.rate);
    EXPECT_EQ(text, "Specify Baud Rate        (" + std::to_string(c.rate) + ")    ");
    EXPECT_EQ(HeadlessSerialBaud(), 9600);
    EXPECT_TRUE(Sent("TB").empty());
  }
}

TEST_F(ParamsMenuTest, AComPortIsTakenAtOnceAndTheLinkStartsAgainOnIt) {
  std::string note, text;
  Choose(2);
  Choose(3);  // COM Port 4
  Then([&] { note = Row(11); });
  Key('x');  // the note to connect the controller
  Then([&] { text = Item(2); });
  Leave();
  raw.clear();
  bodies.clear();
  EXPECT_EQ(ProgramParamMenu(), 0);
  EXPECT_EQ(ProgramConfig.com_port, 3);
  EXPECT_EQ(ProgramConfig.irq, 3);
  EXPECT_EQ(ProgramConfig.port_base, 0x2E8);
  EXPECT_NE(note.find("Connect PK-232 to Proper Port"), std::string::npos) << note;
  EXPECT_EQ(text, "Specify Com Port         (Port 4)  ");
  // The controller start on the new port: the autobaud characters, then host polling, then the
  // clock.
  EXPECT_NE(raw.find("*********\r"), std::string::npos);
  ASSERT_GE(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], "HPY");
  EXPECT_EQ(bodies[1].substr(0, 2), "DA");
  EXPECT_TRUE(Sent("TB").empty());
}

TEST_F(ParamsMenuTest, TheReceiveWindowSizes) {
  const struct {
    const char* name;
    int screen_rows;
    int item;
    const char* keys;
    int16_t rx25, rx43;
    int rx_rows, tx_rows;
  } cases[] = {
      {"19 rows leave one for typing", 25, 5, "19\r", 19, 28, 19, 1},
      {"the 43-line size on a 25-line screen", 25, 6, "30\r", 15, 30, 15, 5},
      {"the 43-line size on a 43-line screen", 43, 6, "37\r", 15, 37, 37, 1},
      {"the 25-line size on a 43-line screen", 43, 5, "10\r", 10, 28, 28, 10},
      {"0 and 20 are asked again", 25, 5, "0\r20\r12\r", 12, 28, 12, 8},
      {"a letter is asked again", 25, 5, "1x\r9\r", 9, 28, 9, 11},
      {"Escape keeps the size", 25, 5, "7\x1b", 15, 28, 15, 5},
      {"so does an empty answer", 25, 6, "\r", 15, 28, 15, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ScreenRows = c.screen_rows;
    SetScreenGeometry();
    std::string title;
    Choose(c.item);
    Then([&] { title = Row(10); });
    Keys(c.keys);
    Leave();
    ProgramParamMenu();
    EXPECT_NE(title.find(c.item == 5 ? "Enter Size of Receive Window (1-19)"
                                     : "Enter Size of Receive Window (1-37)"),
              std::string::npos)
        << title;
    EXPECT_EQ(ProgramConfig.rx_rows_25, c.rx25);
    EXPECT_EQ(ProgramConfig.rx_rows_43, c.rx43);
    EXPECT_EQ(RxRows, c.rx_rows);
    EXPECT_EQ(TxRows, c.tx_rows);
  }
}

TEST_F(ParamsMenuTest, TheScrollBackSizeFrom20To900) {
  const struct {
    const char* keys;
    int16_t size;
  } cases[] = {
      {"19\r20\r", 20}, {"901\r900\r", 900}, {"abc\r\x1b", 200}, {"\r", 200}, {"350\r", 350},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    ScrollBackAllocate(200);
    std::string footer;
    Choose(8);
    Then([&] { footer = Row(12); });
    Keys(c.keys);
    Leave();
    ProgramParamMenu();
    EXPECT_NE(footer.find(" 20 - 900 Lines "), std::string::npos) << footer;
    EXPECT_EQ(ProgramConfig.scroll_back_size, c.size);
    EXPECT_EQ(ScrollBackStore.size, c.size);
  }
}

TEST_F(ParamsMenuTest, NoMemoryForTheStoreKeepsTheOldOneAndTheProgramGoesOn) {
  ScrollBackAllocate(200);
  const VideoCell* before = ScrollBackStore.lines;
  LineStoreAllocate = NoMemory;
  std::string text;
  Choose(8);
  Keys("900\r");
  Then([&] { text = Item(8); });
  Leave();
  EXPECT_EQ(ProgramParamMenu(), 0);
  EXPECT_EQ(ScrollBackStore.lines, before);
  EXPECT_EQ(ScrollBackStore.size, 200);
  EXPECT_EQ(ProgramConfig.scroll_back_size, 200);
  EXPECT_EQ(text, "Scroll Back Buffer Size    (200)   ");
}

// A store of count lines "L0" .. holding used of them, oldest first.
void FillStore(int count, int used) {
  ScrollBackAllocate(count);
  for (int i = 0; i < used; ++i) {
    const std::string text = "L" + std::to_string(i);
    VideoCell cells[8];
    const size_t length = std::min(text.size(), std::size(cells));
    for (size_t k = 0; k < length; ++k) cells[k] = VideoCell{static_cast<uint8_t>(text[k]), 7};
    ScrollBackAdd(cells, static_cast<int>(length));
  }
}
std::vector<std::string> StoreLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < ScrollBackStore.used; ++i) {
    std::string text;
    for (int k = 0; k < ScrollBackWidth; ++k) text += static_cast<char>(ScrollBackLine(i)[k].ch);
    lines.push_back(text.substr(0, text.find(' ')));
  }
  return lines;
}

TEST_F(ParamsMenuTest, ResizingKeepsTheNewestLinesInTheirOrder) {
  FillStore(20, 8);
  ASSERT_EQ(ResizeLineStore(30), 0);
  EXPECT_EQ(ScrollBackStore.size, 30);
  EXPECT_EQ(StoreLines(),
            (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7"}));
  ASSERT_EQ(ResizeLineStore(3), 0);
  EXPECT_EQ(StoreLines(), (std::vector<std::string>{"L5", "L6", "L7"}));
  EXPECT_EQ(ProgramConfig.scroll_back_size, 3);
  EXPECT_EQ(ScrollBackLine(ScrollBackStore.used), nullptr);
}

TEST_F(ParamsMenuTest, ResizingWithoutMemoryChangesNothing) {
  FillStore(20, 5);
  LineStoreAllocate = NoMemory;
  EXPECT_EQ(ResizeLineStore(100), -1);
  EXPECT_EQ(ScrollBackStore.size, 20);
  EXPECT_EQ(StoreLines(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4"}));
  EXPECT_EQ(ProgramConfig.scroll_back_size, 200);
}

TEST_F(ParamsMenuTest, ResizingAStoreThatNeverCameMakesOne) {
  ASSERT_EQ(ScrollBackStore.lines, nullptr);
  ASSERT_EQ(ResizeLineStore(50), 0);
  EXPECT_NE(ScrollBackStore.lines, nullptr);
  EXPECT_EQ(ScrollBackStore.size, 50);
  EXPECT_EQ(ScrollBackStore.used, 0);
}

// The main menu runs the parameter menu and, after a baud rate, re-initialises the link.
class MainMenuParamsTest : public ParamsMenuTest {
 protected:
  // "VORLANE Parameters" from the main menu's first entry; "Exit Program" at the end.
  static void OpenParams() {
    Scan(ScanDown, 11);
    Key(KeyEnter);
  }
  static void ExitProgram() {
    Scan(ScanPgDn);
    Key(KeyEnter);
  }
};

TEST_F(MainMenuParamsTest, ABaudRateReinitialisesTheLinkAtTheNewRate) {
  OpenParams();
  Choose(3);
  Choose(1);  // 2400
  Leave();
  ExitProgram();
  MainMenu();
  const std::vector<std::string> rates = Sent("TB");
  EXPECT_EQ(rates, std::vector<std::string>{"TB2400"});
  EXPECT_EQ(SimTerminalBaud(line->sim), 2400);
  EXPECT_EQ(HeadlessSerialBaud(), 2400);
  EXPECT_FALSE(Sent("HP").empty());  // the controller found again in host mode
}

TEST_F(MainMenuParamsTest, ALineWhoseRateTheServerSetsKeepsItsRate) {
  HeadlessSetRateSettable(false);  // a network device over raw TCP
  std::string box;
  OpenParams();
  Choose(3);
  Then([&] {
    for (int row = 0; row < ScreenRows; ++row) box += Row(row) + "\n";
  });
  Key(KeyEnter);  // the box
  Leave();
  ExitProgram();
  MainMenu();
  EXPECT_NE(box.find("The Server Sets The Line's Rate"), std::string::npos) << box;
  EXPECT_NE(box.find("Baud Rate Not Changed"), std::string::npos) << box;
  EXPECT_EQ(box.find("Enter BAUD Rate"), std::string::npos) << "the rates were offered";
  EXPECT_EQ(ProgramConfig.baud_rate, 9600);
  EXPECT_TRUE(Sent("TB").empty());
  EXPECT_EQ(HeadlessSerialBaud(), 9600);
}

TEST_F(MainMenuParamsTest, TheSameRateAgainStillReinitialises) {
  OpenParams();
  Choose(3);
  Choose(3);  // 9600, the rate in use
  Leave();
  ExitProgram();
  MainMenu();
  EXPECT_EQ(Sent("TB"), std::vector<std::string>{"TB9600"});
}

TEST_F(MainMenuParamsTest, OnlyAComPortDoesNotReinitialise) {
  OpenParams();
  Choose(2);
  Choose(1);  // COM Port 2
  Key('x');
  Leave();
  ExitProgram();
  MainMenu();
  EXPECT_TRUE(Sent("TB").empty());
  EXPECT_EQ(Sent("HP").size(), 1u);  // the COM port's own restart of the link
  EXPECT_EQ(ProgramConfig.com_port, 1);
}

}  // namespace
