// The FAX and external transfer programs against the simulated PK-232: the child gets the
// device's path, the controller is out of host mode and the port closed while it runs, and host
// mode with the set-up and download is back afterwards; and what goes wrong: no program named,
// a program that cannot be started or is killed.
#include "terminal/outside_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/child.h"
#include "pc/headless/headless.h"
#include "pc/process.h"
#include "pc/serial.h"
#include "sim/sim.h"
#include "terminal/commands.h"
#include "tests/support/program_state.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

// Two SOH bytes, the four letters and ETB make the 7 bytes. Tests use it to tell whether host mode
// was switched off.
const std::string HostOffFrame("\x01\x01OHON\x17", 7);

// The simulated controller in host mode on the line, every byte to it recorded, the port opened
// through a device override as --device gives it.
class LinkProgramTest : public ::testing::Test {
 protected:
  // The device override is set before the port is opened, so the port takes its path from it.
  // HeadlessSetPrograms names the programs that can be found; any other name, such as nofax below,
  // counts as not on the path.
  void SetUp() override {
    ResetProgramState(120000);
    SimOptions options;
    options.start = SimHostMode;
    options.traffic_speed = 0;
    options.send = [](const uint8_t* bytes, size_t count) { HeadlessPeerSend(bytes, count); };
    sim = SimCreate(options);
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      to_controller.append(reinterpret_cast<const char*>(bytes), count);
      SimReceive(sim, bytes, count, PcMillis());
    };
    peer.on_tick = [this](uint32_t now_ms) { SimTick(sim, now_ms); };
    // Only the start of a break is passed on to the simulator; its end is ignored.
    peer.on_break = [this](bool on) {
      if (on) SimBreak(sim);
    };
    HeadlessSetPeer(peer);
    std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "/dev/ttyUSB7");
    OpenTestPort();
    HeadlessSetPrograms({"faxprog", "yapp", "xfer"});
  }
  void TearDown() override {
    WinCloseAll();
    PortClose();
    // The override is a global and would otherwise carry over into the next test.
    SerialDeviceOverride[0] = '\0';
    HeadlessSetPeer(HeadlessPeer{});
    SimDestroy(sim);
  }

  // The child stand-in: records what it saw of the line, then ends as result says.
  void ChildEnds(int result, int exit_code) {
    HeadlessSetChild([this, result, exit_code](const std::vector<std::string>&, int* code) {
      port_open_in_child = PcSerialIsOpen();
      state_in_child = SimCurrentState(sim);
      sent_before_child = to_controller;
      *code = exit_code;
      return result;
    });
  }
  // The screen once an error box shows, then a key for it. The line's waits let scripted
  // actions run early, so the action looks again until the box is there.
  void ReadBox() {
    HeadlessPushAction([this] { LookForBox(); });
  }
  void LookForBox() {
    const std::string screen = HeadlessScreenText();
    // Waits for any error box and not for a particular text. A box with the wrong message is
    // therefore still closed, and the test fails in BoxShows.
    if (screen.find(" Error ") == std::string::npos) {
      HeadlessPushDelay(100);
      HeadlessPushAction([this] { LookForBox(); });
      return;
    }
    box_screen = screen;
    HeadlessPushKeys("\r");
  }
  bool BoxShows(const std::string& text) const {
    return box_screen.find(text) != std::string::npos;
  }
  // What went to the controller after the child had the line.
  std::string SentAfterChild() const { return to_controller.substr(sent_before_child.size()); }

  Sim* sim = nullptr;
  std::string to_controller;
  std::string sent_before_child;
  std::string box_screen;
  bool port_open_in_child = true;
  int state_in_child = -1;
};

TEST_F(LinkProgramTest, ChildGetsTheDeviceWithTheLineReleasedAndHostModeComesBack) {
  struct Case {
    const char* name;
    int which;
    const char* setting;
    std::vector<std::string> argv;
  };
  // The second setting has a leading blank and a double one. Both must vanish in the split, and
  // the device path comes last, after the program's own arguments.
  const Case cases[] = {
      {"fax", LinkProgramFax, "faxprog", {"faxprog", "/dev/ttyUSB7"}},
      {"transfer with arguments", LinkProgramTransfer, " yapp  -v", {"yapp", "-v", "/dev/ttyUSB7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the setting under test is filled and the other emptied, so picking the wrong one would
    // find no program.
    std::snprintf(ProgramConfig.fax_program, sizeof ProgramConfig.fax_program, "%s",
                  c.which == LinkProgramFax ? c.setting : "");
    std::snprintf(ProgramConfig.transfer_program, sizeof ProgramConfig.transfer_program, "%s",
                  c.which == LinkProgramTransfer ? c.setting : "");
    // With this set the parameters are downloaded again after the child, which the count further
    // down relies on.
    ProgramConfig.init_pk232 = 1;
    to_controller.clear();
    // The list of runs grows over the cases, so each one is measured against its length before the
    // call.
    const size_t runs_before = HeadlessChildRuns().size();
    ChildEnds(PcChildDone, 0);

    EXPECT_EQ(RunLinkProgram(c.which), PcChildDone);

    ASSERT_EQ(HeadlessChildRuns().size(), runs_before + 1);
    EXPECT_EQ(HeadlessChildRuns().back(), c.argv);
    EXPECT_FALSE(port_open_in_child) << "the child opens the device itself";
    EXPECT_EQ(state_in_child, SimInCommandMode);
    EXPECT_NE(sent_before_child.find(HostOffFrame), std::string::npos);
    EXPECT_TRUE(PcSerialIsOpen());
    EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
    const std::string after = SentAfterChild();
    // The searches follow the order on the line: HOST ON as plain text in command mode, then the
    // first set-up frame, then the downloads. Each search starts where the last one matched, so
    // the right pieces in the wrong order would fail.
    const size_t host_on = after.find("HOST ON\r");
    ASSERT_NE(host_on, std::string::npos);
    const size_t setup = after.find("\x01OXWN\x17", host_on);
    EXPECT_NE(setup, std::string::npos) << "the host set-up is sent again";
    // Counts the starts of command frames from the set-up frame on, that frame included.
    int commands_after = 0;
    for (size_t at = after.find("\x01O", setup); at != std::string::npos;
         at = after.find("\x01O", at + 1)) {
      ++commands_after;
    }
    EXPECT_GT(commands_after, 100) << "the parameters are downloaded again";
    EXPECT_EQ(WinCount(), 1) << "the blank page and the wait box are closed";
  }
}

// The key takes effect in mode 0 alone: the same scan code in mode 1 must leave the number of runs
// at 1.
TEST_F(LinkProgramTest, AltYOnThePacketScreenRunsTheTransferProgram) {
  std::snprintf(ProgramConfig.transfer_program, sizeof ProgramConfig.transfer_program, "xfer");
  ProgramConfig.init_pk232 = 0;
  ChildEnds(PcChildDone, 0);
  CurrentMode = 0;
  int row = 0, col = 0, length = 0;
  uint8_t line[256] = {};
  TerminalCommand(0x15, &row, &col, &length, line);
  ASSERT_EQ(HeadlessChildRuns().size(), 1U);
  EXPECT_EQ(HeadlessChildRuns()[0], (std::vector<std::string>{"xfer", "/dev/ttyUSB7"}));
  EXPECT_EQ(SimCurrentState(sim), SimInHostMode);

  CurrentMode = 1;  // the other modes have no such key
  TerminalCommand(0x15, &row, &col, &length, line);
  EXPECT_EQ(HeadlessChildRuns().size(), 1U);
}

// A setting of blanks counts as no program, the same as an empty one. The check comes before the
// line is given up, so the port stays open, no frame switching host mode off is sent, and the
// result is -1.
TEST_F(LinkProgramTest, NoProgramNamedSaysWhereToNameOneAndKeepsTheLine) {
  struct Case {
    int which;
    const char* setting;
    const char* text;
  };
  const Case cases[] = {
      {LinkProgramFax, "", "No FAX Program: name one in the Files Menu, \"FAX Program\""},
      {LinkProgramTransfer, "   ",
       "No External Xfer Program: name one in the Files Menu, \"External Xfer Program\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::snprintf(ProgramConfig.fax_program, sizeof ProgramConfig.fax_program, "%s", c.setting);
    std::snprintf(ProgramConfig.transfer_program, sizeof ProgramConfig.transfer_program, "%s",
                  c.setting);
    to_controller.clear();
    ReadBox();
    EXPECT_EQ(RunLinkProgram(c.which), -1);
    EXPECT_TRUE(BoxShows(c.text)) << box_screen;
    EXPECT_TRUE(HeadlessChildRuns().empty());
    EXPECT_EQ(to_controller.find(HostOffFrame), std::string::npos);
    EXPECT_TRUE(PcSerialIsOpen());
    EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
  }
}

TEST_F(LinkProgramTest, ProgramThatFailsIsReportedAndHostModeComesBack) {
  struct Case {
    int result;
    int exit_code;
    const char* text;
  };
  // When the child was stopped by a signal, exit_code carries the signal's number, here 9, which
  // the box must show.
  const Case cases[] = {
      {PcChildNotFound, 0, "File faxprog Not Found"},
      {PcChildNotExecutable, 0, "File is not an Executable File"},
      {PcChildCrashed, 9, "faxprog Was Stopped by Signal 9"},
  };
  // The setting has a path, but the messages name only its last part, faxprog.
  std::snprintf(ProgramConfig.fax_program, sizeof ProgramConfig.fax_program, "/opt/faxprog");
  ProgramConfig.init_pk232 = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    to_controller.clear();
    ChildEnds(c.result, c.exit_code);
    ReadBox();
    EXPECT_EQ(RunLinkProgram(LinkProgramFax), c.result);
    EXPECT_TRUE(BoxShows(c.text)) << box_screen;
    EXPECT_TRUE(PcSerialIsOpen());
    EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
    // These failures come to light only when the child is started, after the line was released, so
    // the program has to switch host mode on again.
    EXPECT_NE(SentAfterChild().find("HOST ON\r"), std::string::npos);
  }
}

// Unlike a failure at the start of the child, a name that cannot be found is noticed beforehand.
// No child runs and host mode is never left. The message names nofax without its argument.
TEST_F(LinkProgramTest, ProgramNotOnThePathIsReportedWithoutGivingUpTheLine) {
  std::snprintf(ProgramConfig.fax_program, sizeof ProgramConfig.fax_program, "nofax -r");
  ReadBox();
  EXPECT_EQ(RunLinkProgram(LinkProgramFax), PcChildNotFound);
  EXPECT_TRUE(BoxShows("File nofax Not Found")) << box_screen;
  EXPECT_TRUE(HeadlessChildRuns().empty());
  EXPECT_EQ(to_controller.find(HostOffFrame), std::string::npos);
  EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
}

}  // namespace
