// The mouse map of the split-screen terminal: which key a click on each field stands for, by mode,
// and the clicks that open the command menu or leave the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;
using TerminalClickTest = TerminalFixture;

constexpr uint8_t Untouched = 0x55;  // what the key codes hold when a click means nothing

struct ClickCase {
  int mode;
  uint16_t buttons;
  int row;  // on the 25-row screen: divider 15, transmit 16..20, status box 21..24
  int col;
  uint8_t ascii;
  uint8_t scan;
};

constexpr uint8_t U = Untouched;

TEST_F(TerminalClickTest, ClickBecomesTheKeyOfTheField) {
  const ClickCase cases[] = {
      {ModePacket, 2, 3, 40, 0, 0x23},  // right button anywhere: Alt-H
      {ModeMorse, 2, 24, 0, 0, 0x23},
      {ModePacket, 1, 15, 35, KeyEsc, 1},  // "ESC to Exit"
      {ModeAscii, 1, 15, 45, KeyEsc, 1},
      {ModePacket, 1, 20, 10, U, U},     // last transmit row: nothing
      {ModePacket, 3, 22, 13, U, U},     // both buttons: nothing
      {ModePacket, 1, 21, 21, 0, 0x23},  // "ALT-H:Help"
      {ModePacket, 1, 21, 30, 0, 0x23},
      {ModePacket, 1, 21, 31, U, U},
      {ModePacket, 1, 21, 36, 0, 0x84},  // "CTRL-PgUp:Clear Buffer"
      {ModeBaudot, 1, 21, 57, 0, 0x84},
      {ModePacket, 1, 22, 1, 0, 0x2C},  // the mode name: Alt-Z
      {ModeAmtor, 1, 22, 7, 0, 0x2C},
      {ModePacket, 1, 24, 17, 0, 0x26},  // "ALT-L:MiniLog"
      {ModePacket, 1, 24, 50, 0, 0x49},  // "PgUp:Scroll Back"
      {ModePacket, 1, 24, 55, 0, 0x47},  // "Home:Log"
      {ModePacket, 1, 24, 63, U, U},
      // PACKET fields.
      {ModePacket, 1, 22, 12, 0, 0x44},
      {ModePacket, 1, 22, 45, 0, 0x58},
      {ModePacket, 1, 22, 47, 0, 0x6C},
      {ModePacket, 1, 22, 60, 0, 0x40},
      {ModePacket, 1, 22, 71, 0, 0x59},
      {ModePacket, 1, 23, 1, 0, 0x41},
      {ModePacket, 1, 23, 16, 0, 0x43},
      {ModePacket, 1, 23, 37, 0, 0x48},
      {ModePacket, 1, 23, 36, U, U},
      // BAUDOT, ASCII, MORSE fields.
      {ModeBaudot, 1, 22, 9, 0, 0x3C},
      {ModeMorse, 1, 22, 13, 0, 0x3C},
      {ModeAscii, 1, 22, 44, 0, 0x44},
      {ModeBaudot, 1, 22, 12, 0, 0x3C},
      {ModeMorse, 1, 22, 24, 0, 0x40},
      {ModeAmtor, 1, 22, 24, 0, 0x40},
      {ModeAscii, 1, 23, 31, 0, 0x59},
      {ModeAmtor, 1, 22, 9, U, U},
      {ModeAmtor, 1, 23, 12, U, U},  // PACKET's HBAUD field
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " buttons " << c.buttons << " at "
                                    << c.row << "," << c.col);
    CurrentMode = c.mode;
    uint8_t ascii = Untouched;
    uint8_t scan = Untouched;
    TerminalClick(c.buttons, c.row, c.col, &ascii, &scan);
    EXPECT_EQ(ascii, c.ascii);
    EXPECT_EQ(scan, c.scan);
  }
  EXPECT_TRUE(frames.empty());
}

TEST_F(TerminalClickTest, DirectionFieldGivesReceiveOrTransmit) {
  CurrentMode = ModeBaudot;
  uint8_t ascii = 0;
  uint8_t scan = 0;
  LastDirection = 'R';
  TerminalClick(1, 23, 2, &ascii, &scan);
  EXPECT_EQ(scan, 0x3D);  // F3: transmit
  LastDirection = 'S';
  TerminalClick(1, 23, 2, &ascii, &scan);
  EXPECT_EQ(scan, 0x3E);  // F4: receive
}

TEST_F(TerminalClickTest, AmtorModeFieldTogglesStandbyAndListen) {
  CurrentMode = ModeAmtor;
  AmtorStandby = true;
  uint8_t ascii = 0;
  uint8_t scan = 0;
  TerminalClick(1, 23, 40, &ascii, &scan);
  EXPECT_FALSE(AmtorStandby);
  EXPECT_EQ(scan, 0x44);  // F10: listen
  TerminalClick(1, 23, 51, &ascii, &scan);
  EXPECT_TRUE(AmtorStandby);
  EXPECT_EQ(scan, 0x42);  // F8: standby
}

TEST_F(TerminalClickTest, ClicksOnTheScreen) {
  std::string menu_page;
  HeadlessMouseClick(1, 10, 5);  // receive window: the command menu
  HeadlessPushAction([&] { menu_page = HeadlessScreenText(); });
  HeadlessMouseClick(3, 0, 0);    // both buttons: its last entry, which does nothing
  HeadlessMouseClick(1, 10, 20);  // last transmit row: nothing
  HeadlessMouseClick(2, 40, 3);   // right button: help, not available
  HeadlessMouseClick(1, 40, 15);  // "ESC to Exit"
  RunScreen(ModePacket);
  EXPECT_NE(menu_page.find(" Packet Command Menu "), std::string::npos);
  EXPECT_EQ(Commands(), (Bodies{"PA", "CEC", "CO"}));
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(TerminalClickTest, MenuEntryChosenByClickRunsItsCommand) {
  HeadlessMouseClick(1, 40, 17);  // transmit window
  for (int i = 0; i < 7; ++i) Scan(ScanDown);
  Keys("\r");  // "Toggle CONPERM"
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(Count("CYY"), 1);
}

}  // namespace
