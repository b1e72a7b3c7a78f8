// The COM port list: the devices shown beside the ports, the note for a device named for the run,
// and the three settings a choice sets together.

#include "setup/comport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/program_state.h"
#include "ui/keys.h"

namespace {

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    // A device left here by one test would put the "This run uses" line into the next test's list,
    // so it is cleared before and after each test.
    SerialDeviceOverride[0] = '\0';
  }
  void TearDown() override {
    SerialDeviceOverride[0] = '\0';
    WinCloseAll();
  }
};

TEST_F(ComPortTest, ChoiceSetsPortInterruptAndBaseTogether) {
  struct Case {
    int keys_down;
    int port, irq, base;
  };
  // Ports 0 and 2 share interrupt 4, and ports 1 and 3 share interrupt 3, so only the base address
  // tells the members of a pair apart.
  for (Case c :
       {Case{0, 0, 4, 0x3F8}, Case{1, 1, 3, 0x2F8}, Case{2, 2, 4, 0x3E8}, Case{3, 3, 3, 0x2E8}}) {
    // The list opens on the current port. Without this reset the third round would start from port
    // 1, and two steps down would end on 3 instead of 2.
    ProgramConfig.com_port = 0;
    for (int i = 0; i < c.keys_down; ++i) HeadlessPushScan(ScanDown);
    HeadlessPushKeys("\r");
    ComPortMenu();
    EXPECT_EQ(ProgramConfig.com_port, c.port);
    EXPECT_EQ(ProgramConfig.irq, c.irq);
    EXPECT_EQ(ProgramConfig.port_base, c.base);
  }
}

TEST_F(ComPortTest, ListShowsEachPortsDeviceAndOpensOnTheCurrentPort) {
  ProgramConfig.com_port = 2;
  ProgramConfig.irq = 4;
  ProgramConfig.port_base = 0x3E8;
  std::string title, rows[4], screen;
  // The action waits in the same queue as the keys. Placed ahead of Enter, it reads the screen
  // while the list is still open.
  HeadlessPushAction([&] {
    title = HeadlessRowText(12);
    for (int i = 0; i < 4; ++i) rows[i] = HeadlessRowText(13 + i);
    screen = HeadlessScreenText();
  });
  HeadlessPushKeys("\r");
  ComPortMenu();
  EXPECT_NE(title.find(" Enter Com Port # "), std::string::npos) << title;
  for (int i = 0; i < 4; ++i) {
    char label[40];
    std::snprintf(label, sizeof label, "COM Port %d  /dev/ttyS%d", i + 1, i);
    EXPECT_NE(rows[i].find(label), std::string::npos) << rows[i];
  }
  EXPECT_EQ(screen.find("This run uses"), std::string::npos);
  EXPECT_EQ(ProgramConfig.com_port, 2);  // Enter at once keeps the current port
}

TEST_F(ComPortTest, DeviceNamedForTheRunIsShownUnderTheList) {
  std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "/dev/ttyUSB0");
  std::string screen;
  HeadlessPushAction([&] { screen = HeadlessScreenText(); });
  HeadlessPushScan(ScanPgDn);  // the last item asks for a path: COM4 is above it
  HeadlessPushScan(ScanUp);
  HeadlessPushKeys("\r");
  ComPortMenu();
  EXPECT_NE(screen.find("This run uses /dev/ttyUSB0 instead"), std::string::npos) << screen;
  EXPECT_EQ(HeadlessScreenText().find("This run uses"), std::string::npos);
  EXPECT_EQ(ProgramConfig.com_port, 3);
}

}  // namespace
