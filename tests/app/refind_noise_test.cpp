// A device that comes back while its line carries noise: the controller kept its host mode, and
// finding it again must not take the noise for a command-mode echo. Only a reply frame says where
// the controller is.

#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "sim/sim.h"
#include "tests/support/program_state.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/sim_line.h"
#include "tests/support/station_files.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

// Noise for the simulated controller's line while noisy is set: every few milliseconds a byte or
// two of the kind a disturbed line brings (letters, "P" and "*" among them, line errors, 0xFF),
// never a frame's SOH or ETB.
struct LineNoise {
  bool noisy = false;
  uint32_t next_noise_ms = 0;
  unsigned seed = 7;

  void Tick(uint32_t now_ms) {
    if (!noisy || now_ms < next_noise_ms) return;
    static const char Noise[] =
        "P*x!\xff"
        "a:Q*P";
    seed = seed * 1103515245u + 12345u;
    next_noise_ms = now_ms + 2 + (seed >> 16) % 5;
    const char pair[2] = {Noise[(seed >> 8) % 10], Noise[(seed >> 20) % 10]};
    HeadlessPeerSend(reinterpret_cast<const uint8_t*>(pair), 1 + (seed >> 4) % 2, pair[0] == '!');
  }
};

TEST(RefindNoise, ControllerThatKeptHostModeIsFoundThroughNoise) {
  ResetProgramState(600000);
  TempDir dir;
  WriteStationFiles();
  SimLine line(SimPowerOn);
  LineNoise noise;
  line.after_tick = [&noise](uint32_t now_ms) { noise.Tick(now_ms); };
  size_t sent_before = 0;
  WinCloseAll();
  HeadlessPushKeys("q");      // the start-up box
  HeadlessPushDelay(120000);  // the main menu is up
  HeadlessPushAction([&] {
    sent_before = line.received.size();
    HeadlessFailOpen("No such file or directory");
    HeadlessLoseLine();
  });
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] {
    noise.noisy = true;  // the adapter comes back into a disturbed line
    HeadlessFailOpen("");
  });
  HeadlessPushDelay(20000);
  HeadlessPushAction([&] { noise.noisy = false; });
  HeadlessPushDelay(1000);
  HeadlessPushScan(ScanPgDn);  // Exit Program
  HeadlessPushKeys("\r");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = RunToExit(CommandLine{});
  std::string said =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  WinCloseAll();
  std::string after = line.received.substr(sent_before);
  EXPECT_EQ(code, 0) << said << "\n" << after;
  EXPECT_EQ(after.find("HOST ON"), std::string::npos) << after;
  EXPECT_EQ(after.find("RESTART"), std::string::npos) << after;
  size_t at = after.find("\x01OHPY\x17");
  ASSERT_NE(at, std::string::npos) << after;
  at = after.find("\x01ODA", at);
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_NE(after.find("\x01OSO$00\x17", at), std::string::npos) << after;
  EXPECT_NE(after.find("\x01\x01OHON\x17"), std::string::npos) << after;
}

}  // namespace
