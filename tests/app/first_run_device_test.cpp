// The start-up's device: a first run that is left at the COM port list ends with nothing written
// and nothing sent; a station that keeps its own device is brought up on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "config/settings.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/sim_line.h"
#include "tests/support/station_files.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"

namespace {

// The program's state as at start, without the base window: the start-up opens its own.
void FreshStart() {
  ResetProgramState();
  WinCloseAll();
}

TEST(FirstRunDevice, LeavingTheListEndsTheProgramWithNothingWrittenOrSent) {
  struct Case {
    const char* key;
    int code;
  };
  for (Case c : {Case{"\x1b", 0}, Case{"\x03", 130}}) {
    FreshStart();
    TempDir dir;
    SimLine line(SimHostMode);
    HeadlessPushKeys(c.key);
    EXPECT_EQ(RunToExit(CommandLine{}), c.code) << c.code;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.code;
    EXPECT_TRUE(line.received.empty()) << c.code;  // nothing went to the controller
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

TEST(FirstRunDevice, StationsOwnDeviceIsTheOneOpened) {
  FreshStart();
  TempDir dir;
  WriteStationFiles();
  std::ofstream("PKDEVICE.CFG") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n";
  SimLine line(SimHostMode);
  std::string opened;
  HeadlessPushKeys("x");  // the start-up box
  HeadlessPushDelay(120000);
  HeadlessPushAction([&] { opened = PortDevice(); });
  HeadlessPushScan(ScanPgDn);
  HeadlessPushKeys("\r");
  EXPECT_EQ(RunToExit(CommandLine{}), 0);
  EXPECT_EQ(opened, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
  EXPECT_FALSE(line.received.empty());
}

}  // namespace
