// --baud RATE: the line rate to the controller for one run, in place of the settings' rate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "config/settings.h"
#include "pc/headless/headless.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/sim_line.h"
#include "tests/support/station_files.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"

namespace {

// Builds an argument vector with the program name first. The strings are taken by value because
// argv needs writable pointers, and they stay alive throughout the parse. No device comes from the
// environment.
CommandLine Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  static char name[] = "vorlane";
  argv.push_back(name);
  for (auto& a : args) argv.push_back(a.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr);
}

// A rate of 0 stands both for no option and for a refused one, so each row also checks whether an
// error text was set. "96OO" is written with letters, and "9600 " has a trailing space: the whole
// value must be a number.
TEST(BaudOption, TakesTheControllersRatesOnly) {
  const struct {
    std::vector<std::string> args;
    int baud;
    bool error;
  } cases[] = {
      {{}, 0, false},
      {{"--baud", "4800"}, 4800, false},
      {{"--baud=1200"}, 1200, false},
      {{"--baud", "2400", "-H"}, 2400, false},
      {{"--baud", "300"}, 0, true},    // the host link runs from 1200 up
      {{"--baud", "19200"}, 0, true},  // and to 9600
      {{"--baud", "96OO"}, 0, true},
      {{"--baud", "9600 "}, 0, true},
      {{"--baud="}, 0, true},
      {{"--baud"}, 0, true},  // no value
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.baud, c.baud) << what;
    EXPECT_EQ(cl.error[0] != '\0', c.error) << what << ": " << cl.error;
  }
}

// The input is queued before the run starts. The rate is sampled by an action while the program is
// still running, before the keys that leave it.
TEST(BaudOption, TheRunOpensTheLineAtThatRate) {
  HeadlessReset();
  TempDir dir;
  WriteStationFiles();
  SimLine line(SimHostMode);
  int rate_in_menu = 0;
  HeadlessPushKeys("q");  // the start-up box
  HeadlessPushDelay(120000);
  HeadlessPushAction([&] { rate_in_menu = HeadlessSerialBaud(); });
  HeadlessPushScan(ScanPgDn);  // Exit Program
  HeadlessPushKeys("\r");

  CommandLine cl = Parse({"--baud", "2400"});
  EXPECT_EQ(RunToExit(cl), 0);
  EXPECT_EQ(rate_in_menu, 2400);
  // The option also replaces the rate in the loaded settings.
  EXPECT_EQ(ProgramConfig.baud_rate, 2400);
}

}  // namespace
