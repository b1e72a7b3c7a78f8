// Leaving the program when the controller no longer answers the link questions: it has no links
// to offer, so the program leaves at once instead of waiting out a command's twelve tries.
#include <gtest/gtest.h>

#include <string>

#include "pc/clock.h"
#include "terminal/leaving.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

class LeavingSilentTest : public TerminalFixture {
 protected:
  // The controller answers the first `answered` questions (channel 0 reported linked), then
  // hears everything and answers nothing.
  void FallsSilentAfter(int answered) {
    HeadlessPeer peer;
    peer.on_bytes = [this, answered](const uint8_t* bytes, size_t count) {
      reader.Feed(bytes, count, [this, answered](uint8_t control, const std::string& body) {
        asked.push_back(SentFrame{control, body});
        if (static_cast<int>(asked.size()) > answered) return;
        if (body == "CO") {
          SendFrame(control, control == 0x40 ? std::string("CO\x34\x31\x30\x30\x30KB6SIM", 13)
                                             : std::string("CO\x30\x31\x30\x30\x30", 7));
        } else if (body == "OP") {
          SendFrame(control, "OPPA");
        }
      });
    };
    HeadlessSetPeer(peer);
  }
  std::vector<SentFrame> asked;
  FrameReader reader;
};

TEST_F(LeavingSilentTest, AnUnansweredQuestionLeavesAtOnceWithNoLinks) {
  const struct {
    const char* what;
    int answered;      // questions answered before the silence
    size_t questions;  // frames sent in all: the unanswered one is tried twice
  } cases[] = {
      {"silent from the start", 0, 2},
      {"silent after channel 0 (linked) and 1", 2, 4},
      {"silent at the operating mode", 10, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    FallsSilentAfter(c.answered);
    std::string screen;
    HeadlessPushAction([&] { screen = HeadlessScreenText(); });
    const uint32_t start = PcMillis();
    int result = -1;
    try {
      result = ExitConfirmed();
    } catch (const HeadlessExit& exit) {
      FAIL() << "the program ended with exit code " << exit.code;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(screen.find(" Stations Connected "), std::string::npos) << screen;
    ASSERT_EQ(asked.size(), c.questions);
    EXPECT_EQ(asked.back().body, asked[asked.size() - 2].body);  // the same question again
    // Two tries of 750 ms for the question left unanswered, no more.
    EXPECT_LT(PcMillis() - start, 1600u + 100u * c.questions);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

}  // namespace
