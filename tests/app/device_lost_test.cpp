// A device that goes away under the running program (a USB adapter pulled): it is opened again by
// the same path while it may come back, the controller is brought back into host mode as at the
// start, and a device that does not return ends the program with exit code 3.

#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "tests/support/station_files.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

std::string Frame(const std::string& body) {
  return "\x01" + body + "\x17";
}

// Runs the program to its main menu, where the device goes away; back_after_ms later it can be
// opened again (never, for 0). Returns the exit code; what the controller got after the loss,
// the screen a moment after the loss and the time the loss took until the exit or the return
// come back through the pointers.
int RunWithLoss(SimLine* line, uint32_t back_after_ms, std::string* after_loss,
                std::string* screen_meanwhile, uint32_t* loss_ms) {
  size_t sent_before = 0;
  WinCloseAll();              // the program sets up its own screen and windows
  HeadlessPushKeys("q");      // the start-up box
  HeadlessPushDelay(120000);  // the main menu is up
  HeadlessPushAction([&] {
    sent_before = line->received.size();
    *loss_ms = PcMillis();
    HeadlessFailOpen("No such file or directory");
    HeadlessLoseLine();
  });
  HeadlessPushDelay(1000);
  HeadlessPushAction([&] { *screen_meanwhile = HeadlessScreenText(); });
  if (back_after_ms != 0) {
    HeadlessPushDelay(back_after_ms - 1000);
    HeadlessPushAction([] { HeadlessFailOpen(""); });
    HeadlessPushDelay(60000);
    HeadlessPushScan(ScanPgDn);  // Exit Program
    HeadlessPushKeys("\r");
  }
  CommandLine cl;
  int code = -1;
  testing::internal::CaptureStderr();
  try {
    RunProgram(cl);
  } catch (const HeadlessExit& e) {
    code = e.code;
  } catch (...) {
    testing::internal::GetCapturedStderr();
    throw;
  }
  std::string said = testing::internal::GetCapturedStderr();
  *after_loss = line->received.substr(sent_before) + "\n--- said:\n" + said;
  return code;
}

// The base window ResetProgramState opens is closed whichever way a test ends.
struct WindowsClosedAtEnd {
  ~WindowsClosedAtEnd() { WinCloseAll(); }
};

TEST(DeviceLost, AReturningDeviceGetsTheControllerBackIntoHostMode) {
  ResetProgramState(600000);
  WindowsClosedAtEnd windows;
  TempDir dir;  // the settings and defaults of a station that has run before
  WriteStationFiles();
  SimLine line(SimPowerOn);
  std::string after, screen;
  uint32_t loss_ms = 0;
  int code = RunWithLoss(&line, 4000, &after, &screen, &loss_ms);
  EXPECT_EQ(code, 0) << after;
  EXPECT_NE(screen.find("went away"), std::string::npos) << screen;  // noticed at once
  // The controller kept its host mode while the adapter was out: asked in host mode first, it
  // answers HP Y and is found so again without the detection's stars; then the options and the
  // clock of a start, and at the end HO N.
  size_t at = after.find(Frame("OHPY"));
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_EQ(after.find('*'), std::string::npos) << after;
  at = after.find("\x01ODA", at);
  ASSERT_NE(at, std::string::npos) << after;
  for (const char* body : {"OXWN", "OAIY", "OAA0", "OST$00", "OXN$00", "OXF$00", "OSO$00"}) {
    at = after.find(Frame(body), at);
    ASSERT_NE(at, std::string::npos) << body << " missing after the return:\n" << after;
  }
  EXPECT_NE(after.find("\x01\x01OHON\x17", at), std::string::npos) << after;
  EXPECT_EQ(after.find("HOST ON"), std::string::npos) << "a controller in host mode got HOST ON";
}

TEST(DeviceLost, ADeviceThatStaysAwayEndsTheProgramNamingIt) {
  ResetProgramState(600000);
  WindowsClosedAtEnd windows;
  TempDir dir;  // the settings and defaults of a station that has run before
  WriteStationFiles();
  SimLine line(SimPowerOn);
  std::string after, screen;
  uint32_t loss_ms = 0;
  int code = RunWithLoss(&line, 0, &after, &screen, &loss_ms);
  uint32_t waited = PcMillis() - loss_ms;
  EXPECT_EQ(code, 3) << after;
  EXPECT_NE(after.find("/dev/ttyS0 went away"), std::string::npos) << after;
  // As long as a command's twelve tries of 750 ms, and not much longer.
  EXPECT_GE(waited, 9000u);
  EXPECT_LT(waited, 10000u);
  EXPECT_FALSE(HeadlessScreenStarted());
}

}  // namespace
