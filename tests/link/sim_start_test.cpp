// The controller start against the simulated PK-232 in each state it can be found in: just
// powered on, in its command mode, already in host mode, and silent.

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "link/frames.h"
#include "link/serial.h"
#include "link/start.h"
#include "pc/headless/headless.h"
#include "tests/support/sim_line.h"
#include "ui/window.h"

namespace {

const std::string HpWire = "\x01OHPY\x17";

size_t Count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

struct SimStartTest : testing::Test {
  void SetUp() override {
    HeadlessReset();
    ProgramConfig = ProgramSettings{};
    SerialDeviceOverride[0] = '\0';
    FoundInHostMode = false;
    HeldFrames = HeldFrameStore{};
  }
  void TearDown() override {
    PortClose();
    HeadlessReset();
  }
};

// After the start the controller answers the poll and the clock and set-up commands.
void ExpectHostModeWorks(SimLine& line) {
  SetControllerClock();
  EXPECT_EQ(RxFrame.error, 0);
  EXPECT_EQ(RxFrame.control, 'O');
  SendHostSetup();
  EXPECT_EQ(Count(line.received, "\x01OSO$00\x17"), 1u);
  while (FrameCount.load() != 0) ReceiveHostFrame();
  SendPoll();
  WaitForFrame(750);
  ASSERT_NE(FrameCount.load(), 0);
  ReceiveHostFrame();
  EXPECT_EQ(RxFrame.data[0], 'G');
  EXPECT_EQ(RxFrame.data[1], 'G');
}

TEST_F(SimStartTest, PowerOnAndCommandModeGoThroughHostModeOn) {
  for (SimStart start : {SimPowerOn, SimCommandMode}) {
    SetUp();
    SimLine line(start);
    ControllerStart();
    EXPECT_FALSE(FoundInHostMode) << start;
    // One "*", then the controller's line cleared (its echo of the "*" is on it), then "AW 8".
    EXPECT_EQ(line.received.substr(0, 3),
              "*\x18"
              "A")
        << start;
    EXPECT_EQ(Count(line.received, "AW 8\rPAR 0\rRESTART\r"), 1u) << start;
    HostModeOn();
    // The settings took: a controller that was never set up leaves with 8-bit words.
    EXPECT_EQ(SimParamValue(line.sim, "AW"), "8") << start;
    EXPECT_EQ(SimParamValue(line.sim, "PR"), "0") << start;
    EXPECT_EQ(Count(line.received, "HOST ON"), 1u) << start;
    EXPECT_EQ(Count(line.received, HpWire), 1u) << start;
    ExpectHostModeWorks(line);
    TearDown();
  }
}

TEST_F(SimStartTest, ControllerInHostModeIsFoundWithoutHostOn) {
  SimLine line(SimHostMode);
  ControllerStart();
  EXPECT_TRUE(FoundInHostMode);
  EXPECT_EQ(line.received, "*********\r" + HpWire);
  ExpectHostModeWorks(line);
  EXPECT_EQ(Count(line.received, "HOST ON"), 0u);
}

TEST_F(SimStartTest, SilentControllerEndsTheProgram) {
  SimLine line(SimSilent);
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    ControllerStart();
  } catch (const HeadlessExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  EXPECT_EQ(line.received.substr(0, 10), "*********\r");
  EXPECT_EQ(Count(line.received, HpWire), 12u);
}

TEST_F(SimStartTest, ReinitialiseReachesTheControllerAtTheNewRate) {
  SimLine line(SimHostMode);
  ScreenInit(0x07, false);
  ControllerStart();
  ProgramConfig.baud_rate = 4800;
  LinkReinitialise();
  EXPECT_EQ(HeadlessSerialBaud(), 4800);
  EXPECT_EQ(Count(line.received, "\x01OTB4800\x17"), 1u);
  EXPECT_EQ(Count(line.received, "\x01ORT\x17"), 1u);
  EXPECT_EQ(Count(line.received, HpWire), 2u);
  ExpectHostModeWorks(line);
}

}  // namespace
