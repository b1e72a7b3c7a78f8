// Finding the controller and switching host mode on and off, against scripted controllers that
// behave in each of the ways a PK-232 can be found: echoing, signing on, already in host mode,
// answering late or not at all.

#include "link/start.h"

#include <string>
#include <vector>

#include "config/settings.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "tests/link/link_fixture.h"
#include "ui/window.h"

namespace {

const std::string HpWire = Bytes({1, 'O', 'H', 'P', 'Y', 0x17});
// The controller's line is cleared (CAN) before the settings: an echoed "*" may still be on it.
const std::string CommandModeSettings =
    "\x18"
    "AW 8\rPAR 0\rRESTART\r";
const std::string HostOnText = "\x11\x18\x03HOST ON\r";

size_t Count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// A controller in host mode answers every command with its mnemonic and status 0; a restart
// gets no answer.
void AnswerCommands(const PeerFrame& frame) {
  std::string mnemonic = frame.data.substr(0, 2);
  if (frame.control == 'O' && mnemonic.size() == 2 && mnemonic != "GG" && mnemonic != "RT") {
    ScriptedPeer::Reply("\x01O" + frame.data.substr(0, 2) + std::string(1, '\0') + "\x17");
  }
}

struct StartTest : LinkTest {
  void SetUp() override {
    LinkTest::SetUp();
    PortClose();  // the callers of ControllerStart have closed the port
    FoundInHostMode = false;
  }
};

TEST_F(StartTest, ControllerInCommandModeGetsTheSettingsAfterItsFirstAnswer) {
  struct AnswerCase {
    const char* name;
    int silent_stars;    // "*" bytes it ignores before it answers
    std::string answer;  // what it sends for the next "*"
    std::string expected_stars;
  };
  const std::vector<AnswerCase> cases = {
      {"echo of the first *", 0, "*", "*"},
      {"sign-on text", 0, "\r\nPK-232M is using ...\r\ncmd:", "*"},
      {"noise, then the echo", 0, "\x03z\r*", "*"},
      {"answers the fourth *", 3, "*", "****"},
      {"answers the eighth *", 7, "*", "********"},
  };
  for (const AnswerCase& c : cases) {
    SetUp();
    int stars = 0;
    peer.on_raw = [&](uint8_t byte) {
      if (byte == '*' && stars++ == c.silent_stars) ScriptedPeer::Reply(c.answer);
      if (stars > c.silent_stars && byte != '*') ScriptedPeer::Reply(std::string(1, byte));
    };
    ControllerStart();
    EXPECT_EQ(HeadlessTakeSent(), c.expected_stars + CommandModeSettings) << c.name;
    EXPECT_FALSE(FoundInHostMode) << c.name;
    EXPECT_EQ(HeadlessSerialBaud(), 9600) << c.name;
  }
}

// The controller keeps what it echoed on its command line: the "*" that found it would run into
// the first setting ("*AW 8", refused) unless the line is cleared first.
TEST_F(StartTest, EchoedStarIsClearedFromTheControllersLineBeforeTheSettings) {
  std::string line;
  std::vector<std::string> lines;
  peer.on_raw = [&](uint8_t byte) {
    if (byte == 0x18) {
      line.clear();  // CAN drops the line typed so far
    } else if (byte == '\r') {
      lines.push_back(line);
      line.clear();
      ScriptedPeer::Reply("\r\ncmd:");
    } else {
      line += static_cast<char>(byte);
      ScriptedPeer::Reply(std::string(1, static_cast<char>(byte)));
    }
  };
  ControllerStart();
  EXPECT_EQ(lines, (std::vector<std::string>{"AW 8", "PAR 0", "RESTART"}));
  EXPECT_FALSE(FoundInHostMode);
}

TEST_F(StartTest, ControllerAlreadyInHostModeGetsNineStarsACrAndHostPolling) {
  peer.on_frame = AnswerCommands;
  ControllerStart();
  EXPECT_EQ(HeadlessTakeSent(), "*********\r" + HpWire);
  EXPECT_TRUE(FoundInHostMode);
}

TEST_F(StartTest, AnyAnswerToTheCrMeansCommandMode) {
  peer.on_raw = [](uint8_t byte) {
    if (byte == '\r') ScriptedPeer::Reply("\r\n");
  };
  ControllerStart();
  EXPECT_EQ(HeadlessTakeSent(), "*********\r" + CommandModeSettings);
  EXPECT_FALSE(FoundInHostMode);
}

TEST_F(StartTest, NoControllerEndsTheProgramAfterTwelveHostPollingCommands) {
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { ControllerStart(); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  std::string sent = HeadlessTakeSent();
  EXPECT_EQ(sent.substr(0, 10), "*********\r");
  EXPECT_EQ(Count(sent, HpWire), 12u);
}

TEST_F(StartTest, StaleBytesAreDiscardedBeforeTheDetection) {
  // A "*" left over in RxRing from before must not pass for an echo.
  PortOpen(0x3F8);
  HeadlessPeerSend("*P*P");
  PortClose();
  peer.on_frame = AnswerCommands;
  ControllerStart();
  EXPECT_TRUE(FoundInHostMode);
}

// A controller in command mode: echoes every byte until "HOST ON" and a CR have come, then speaks
// host mode. It obeys the obey_after-th HOST ON line.
struct CommandModeController {
  std::string line;
  bool host_mode = false;
  int host_on_seen = 0;
  int obey_after = 1;

  void Attach(ScriptedPeer& peer) {
    peer.on_raw = [this](uint8_t byte) {
      if (host_mode) return;
      ScriptedPeer::Reply(std::string(1, static_cast<char>(byte)));
      if (byte != '\r') {
        line += static_cast<char>(byte);
        return;
      }
      if (line.find("HOST ON") != std::string::npos && ++host_on_seen >= obey_after) {
        host_mode = true;
      } else {
        ScriptedPeer::Reply("\r\ncmd:");
      }
      line.clear();
    };
    peer.on_frame = [this](const PeerFrame& frame) {
      if (host_mode) AnswerCommands(frame);
    };
  }
};

TEST_F(StartTest, HostModeOnSendsTheTextUntilTheEchoStops) {
  PortOpen(0x3F8);
  struct HostCase {
    int obey_after;
    size_t host_on_lines;
  };
  for (HostCase c : {HostCase{1, 1}, HostCase{3, 3}, HostCase{6, 6}}) {
    CommandModeController controller;
    controller.obey_after = c.obey_after;
    controller.Attach(peer);
    HeadlessTakeSent();
    HostModeOn();
    std::string sent = HeadlessTakeSent();
    EXPECT_EQ(Count(sent, HostOnText + "\r"), c.host_on_lines) << c.obey_after;
    EXPECT_EQ(sent.substr(sent.size() - HpWire.size()), HpWire) << c.obey_after;
    DrainRx();
  }
}

TEST_F(StartTest, HostModeOnGivesUpInTheSeventhAttempt) {
  PortOpen(0x3F8);
  CommandModeController controller;
  controller.obey_after = 100;  // keeps echoing
  controller.Attach(peer);
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { HostModeOn(); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  std::string sent = HeadlessTakeSent();
  EXPECT_EQ(Count(sent, HostOnText), 7u);
  EXPECT_EQ(Count(sent, HpWire), 0u);
}

TEST_F(StartTest, HostModeOffTakesAPendingFrameAndSendsTheOffFrame) {
  PortOpen(0x3F8);
  uint32_t start = PcMillis();
  HostModeOff();
  EXPECT_EQ(HeadlessTakeSent(), Bytes({1, 1, 'O', 'H', 'O', 'N', 0x17}));
  EXPECT_GE(PcMillis() - start, 125u);  // 100 ms for a frame that does not come, then 25

  HeadlessPeerSend(Bytes({1, 0x30, 'x', 0x17}));
  start = PcMillis();
  HostModeOff();
  EXPECT_EQ(FrameCount.load(), 0);
  EXPECT_LT(PcMillis() - start, 30u);
}

TEST_F(StartTest, ClockCommandCarriesUtcFields) {
  PortOpen(0x3F8);
  peer.on_frame = AnswerCommands;
  HeadlessSetTime(636818700);  // 1990-03-07 14:05:00 UTC
  SetControllerClock();
  ASSERT_EQ(peer.frames.size(), 1u);
  EXPECT_EQ(peer.frames[0].data, "DA9003071405");
}

// After January 2038 too, on 32-bit targets as well (their time_t must have 64 bits).
TEST_F(StartTest, ClockCommandCarriesUtcFieldsAfter2038) {
  PortOpen(0x3F8);
  peer.on_frame = AnswerCommands;
  HeadlessSetTime(static_cast<std::time_t>(2214741900LL));  // 2040-03-07 14:05:00 UTC
  SetControllerClock();
  ASSERT_EQ(peer.frames.size(), 1u);
  EXPECT_EQ(peer.frames[0].data, "DA4003071405");
}

TEST_F(StartTest, HostSetupSendsTheSevenCommandsInOrder) {
  PortOpen(0x3F8);
  peer.on_frame = AnswerCommands;
  SendHostSetup();
  std::vector<std::string> sent;
  for (const PeerFrame& frame : peer.frames) sent.push_back(frame.data);
  const std::vector<std::string> expected = {"XWN",   "AIY",   "AA0",  "ST$00",
                                             "XN$00", "XF$00", "SO$00"};
  EXPECT_EQ(sent, expected);
}

TEST_F(StartTest, ReinitialiseMovesControllerAndPortToTheNewRate) {
  ScreenInit(0x07, false);
  int windows = WinCount();
  PortOpen(0x3F8);
  PortConfigure(12);
  ProgramConfig.baud_rate = 1200;
  std::vector<int> rates;
  bool box_shown = false;
  peer.on_frame = [&](const PeerFrame& frame) {
    rates.push_back(HeadlessSerialBaud());
    std::string screen = HeadlessScreenText();
    box_shown = box_shown || (screen.find("Re-initializing Link") != std::string::npos &&
                              screen.find(" WAIT ") != std::string::npos);
    AnswerCommands(frame);
  };
  LinkReinitialise();
  std::vector<std::string> frames;
  for (const PeerFrame& frame : peer.frames) frames.push_back(frame.data);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], "TB1200");
  EXPECT_EQ(frames[1], "RT");
  EXPECT_EQ(frames[2], "HPY");
  EXPECT_EQ(frames[3].substr(0, 2), "DA");
  EXPECT_EQ(rates, (std::vector<int>{9600, 9600, 1200, 1200}));
  EXPECT_EQ(Count(peer.raw, "*"), 9u);
  EXPECT_TRUE(FoundInHostMode);
  EXPECT_TRUE(box_shown);
  EXPECT_EQ(WinCount(), windows);
}

}  // namespace
