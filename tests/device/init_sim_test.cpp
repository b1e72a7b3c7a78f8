// The download against the simulated controller: every command of the table is one the controller
// knows and accepts, and keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/colours.h"
#include "config/settings.h"
#include "device/init.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "ui/window.h"

namespace {

TEST(ControllerInitSim, TheSimulatedControllerAcceptsEveryParameter) {
  ResetProgramState();
  SimLine line(SimHostMode);
  OpenTestPort();
  std::strcpy(PacketValues[19], "07");
  std::strcpy(PacketValues[PlaceMYC], "w1aw     ");
  const std::string before = HeadlessScreenText();

  // An error box would wait for a key that never comes, and the idle limit would end the test.
  EXPECT_EQ(ControllerInit(), 0);

  EXPECT_EQ(HeadlessScreenText(), before);
  size_t commands = 0;
  for (size_t at = line.received.find("\x01O"); at != std::string::npos;
       at = line.received.find("\x01O", at + 1)) {
    ++commands;
  }
  EXPECT_EQ(commands, 116u);
  // The controller keeps what it was sent.
  const struct {
    const char* query;
    const char* has;
  } queries[] = {{"FR", "7"}, {"ML", "W1AW"}, {"MI", "13"}};
  for (const auto& q : queries) {
    SCOPED_TRACE(q.query);
    EXPECT_EQ(SendCommandText(q.query), 0);
    const std::string reply(reinterpret_cast<const char*>(RxFrame.data), RxFrame.length);
    EXPECT_EQ(reply.substr(0, 2), q.query);
    EXPECT_NE(reply.find(q.has, 2), std::string::npos) << reply;
  }
  WinCloseAll();
  PortClose();
}

}  // namespace
