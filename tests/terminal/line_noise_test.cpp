// The PACKET screen on a line that is not clean: stray bytes from line noise or a controller reset
// must neither stop the screen from taking keys and polling nor cost the controller's answers, and
// a station's text that looks like an answer must not pass for one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;

struct LineNoiseTest : TerminalFixture {
  // When each status query went out: the screen's polling, once per poll interval.
  std::vector<uint32_t> status_ms;

  void SetUp() override {
    TerminalFixture::SetUp();
    on_command = [this](const SentFrame& frame) {
      if (frame.body == "CO") status_ms.push_back(PcMillis());
    };
  }

  uint32_t LongestStatusGap(uint32_t from_ms) const {
    uint32_t longest = 0;
    uint32_t last = from_ms;
    for (uint32_t at : status_ms) {
      if (at < from_ms) continue;
      if (at - last > longest) longest = at - last;
      last = at;
    }
    return longest;
  }
};

// Noise arrives, then a line is typed: it must be echoed and sent as soon as the controller
// answers, with the polling going on around it.
TEST_F(LineNoiseTest, StrayBytesDoNotStopKeysOrPolling) {
  struct NoiseCase {
    const char* name;
    std::string noise;
  };
  const std::vector<NoiseCase> cases = {
      {"a hundred stray ETBs", std::string(100, '\x17')},
      {"a ring's worth without an ETB", std::string(RxRingSize + 100, 'n')},
      {"broken frames",
       std::string("\x01\x30half a frame\x10") + "\x17\x01\x01\x30" + std::string(40000, '\x17')},
  };
  for (const NoiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    status_ms.clear();
    uint32_t noise_ms = 0, sent_ms = 0;
    std::string echo;
    HeadlessPushDelay(1000);
    HeadlessPushAction([&] {
      HeadlessPeerSend(c.noise);
      noise_ms = PcMillis();
    });
    Keys("hello\r");
    HeadlessPushAction([&] {
      sent_ms = PcMillis();
      echo = Trimmed(RxRows + 1);
    });
    HeadlessPushDelay(3000);
    Esc();
    RunScreen(ModePacket);
    EXPECT_EQ(DataBodies(), (Bodies{"hello\r"}));
    EXPECT_EQ(echo, "hello");
    EXPECT_LT(sent_ms - noise_ms, 1000u) << "keys went unread";
    EXPECT_LT(LongestStatusGap(noise_ms), 1000u) << "polling stopped";
  }
}

// The controller's answers after a ring full of noise still get through: the status query is
// answered and the screen stays.
TEST_F(LineNoiseTest, FullRingOfNoiseDoesNotEndTheLink) {
  uint32_t noise_ms = 0;
  HeadlessPushAction([&] {
    HeadlessPeerSend(std::string(RxRingSize * 2, 'n'));
    noise_ms = PcMillis();
  });
  HeadlessPushDelay(15000);
  Keys("ok\r");
  HeadlessPushDelay(1000);
  Esc();
  RunScreen(ModePacket);  // a dead link would end the program here
  EXPECT_EQ(DataBodies(), (Bodies{"ok\r"}));
  EXPECT_LT(LongestStatusGap(noise_ms), 1000u);
}

// A station that sends text beginning like the acknowledgement ("XX ...") does not make the typed
// line go out twice, and text beginning like the status reply ("CO ...") does not pass for it.
TEST_F(LineNoiseTest, StationTextIsNotTakenForTheControllersAnswers) {
  bool sent_text = false;
  on_command = [&](const SentFrame& frame) {
    if (frame.body == "CO" && !sent_text) {
      sent_text = true;
      SendFrame('0', "CO is what I said\r\n");
    }
  };
  for_polls.push_back(SentFrame{'0', "XX again\r\n"});
  std::string row0, row1, row2;
  Keys("line\r");
  AfterKeys([&] {
    row0 = Trimmed(0);
    row1 = Trimmed(1);
    row2 = Trimmed(2);
  });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(DataBodies(), (Bodies{"line\r"}));
  EXPECT_TRUE(sent_text);
  EXPECT_EQ(row0, "Channel 0:");
  EXPECT_EQ(row1, "CO is what I said");
  EXPECT_EQ(row2, "XX again");
  EXPECT_EQ(HeadlessScreenText().find(" Error "), std::string::npos);
}

}  // namespace
