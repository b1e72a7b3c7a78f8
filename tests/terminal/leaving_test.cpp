// Leaving the program while stations are connected: which links the controller reports, the
// question, and the disconnects sent for "Disconnect All and Exit".
#include "terminal/leaving.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace {

class LeavingTest : public TerminalFixture {
 protected:
  // Channels in linked answer CO as connected (link state 5: information transfer), the rest as
  // disconnected; the operating mode answers op.
  void Links(std::set<int> linked, std::string op = "PA") {
    on_command = [this, linked, op](const SentFrame& f) {
      const int channel = f.control - 0x40;
      if (f.body == "CO")
        replies["CO"] = linked.count(channel) ? std::string("\x34\x31\x30\x30\x30KB6SIM", 11)
                                              : std::string("\x30\x31\x30\x30\x30", 5);
      if (f.body == "OP") replies["OP"] = op;
    };
  }
  std::vector<std::string> Disconnects() const {
    std::vector<std::string> out;
    for (const SentFrame& f : frames)
      if (f.body == "DI") out.push_back(std::to_string(f.control - 0x40));
    return out;
  }
};

TEST_F(LeavingTest, NothingConnectedExitsAtOnce) {
  Links({});
  EXPECT_EQ(ConnectedLinks(), 0);
  EXPECT_EQ(ExitConfirmed(), 1);
  EXPECT_TRUE(Disconnects().empty());
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(LeavingTest, LinksOfTheControllerAreFound) {
  Links({0, 7}, "AC4S");
  EXPECT_EQ(ConnectedLinks(), (1 << 0) | (1 << 7) | ArqLinkBit);
  Links({}, "AC0R");  // ARQ standing by is no contact
  EXPECT_EQ(ConnectedLinks(), 0);
}

TEST_F(LeavingTest, TheOperatorChoosesWhatHappens) {
  const struct {
    const char* what;
    int downs;  // from the first item
    int result;
    std::vector<std::string> disconnects;
  } cases[] = {
      {"disconnect all and exit", 0, 1, {"3", "9", "15"}},
      {"exit anyway", 1, 1, {}},
      {"stay", 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frames.clear();
    Links({3, 9}, "AC4R");
    std::string screen;
    HeadlessPushAction([&] { screen = HeadlessScreenText(); });
    for (int i = 0; i < c.downs; ++i) HeadlessPushScan(ScanDown);
    Keys("\r");
    EXPECT_EQ(ExitConfirmed(), c.result);
    EXPECT_NE(screen.find(" Stations Connected "), std::string::npos);
    EXPECT_NE(screen.find("Disconnect All and Exit"), std::string::npos);
    EXPECT_EQ(Disconnects(), c.disconnects);  // 15 is the command channel 0x4F: the ARQ contact
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

}  // namespace
