// Whatever the controller answers, the mail menu's listing and the signal analysis screen end
// and leave the program as it was: frames of random control bytes and data (framing bytes, DLE
// pairs, NUL, text past the window's width, no line ends) from a fixed generator, so every run
// sees the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "link/errors.h"
#include "terminal/mail.h"
#include "terminal/signal.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

class GarbledAnswersTest : public TerminalFixture {
 protected:
  uint32_t state = 1;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // A frame body: sometimes a mailbox or report text, sometimes anything at all.
  std::string Body() {
    const uint32_t kind = Next() % 4;
    const size_t length = Next() % 300;
    std::string bytes(length, ' ');
    for (char& b : bytes) b = static_cast<char>(Next() & 0xFF);
    if (kind == 0) return "L1" + bytes;
    if (kind == 1) return "R1" + bytes;
    return bytes;
  }
  void QueueAnswers(int count) {
    static const uint8_t controls[] = {0x4F, 0x30, 0x3F, 0x2F, 0x50, 0x5F, 0x00, 0xFF};
    for (int i = 0; i < count; ++i) {
      for_polls.push_back(SentFrame{controls[Next() % sizeof controls], Body()});
    }
  }
};

TEST_F(GarbledAnswersTest, ListingAndSignalScreenSurviveAnyAnswer) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    state = seed * 2654435761u;
    frames.clear();
    for_polls.clear();
    replies.clear();
    MailboxOpen = false;
    replies["L1"] = Body();
    QueueAnswers(20);
    Scan(ScanF2);
    Scan(ScanF2);
    Scan(ScanDown);
    Scan(ScanDown);
    Keys("\r");
    HeadlessPushDelay(30000);
    Keys("  ");  // the boxes, when the answer had no text (keys left over are typed text)
    Esc();
    Esc();
    RunScreen(ModePacket);
    EXPECT_FALSE(QuietErrors);
    EXPECT_FALSE(MailboxOpen);
    EXPECT_EQ(WinCount(), 1);

    for_polls.clear();
    replies.clear();
    QueueAnswers(20);
    replies["OP"] = Body();
    CurrentMode = 5;
    HeadlessPushDelay(3000);
    Keys("\r");
    HeadlessPushDelay(500);
    Keys("  ");  // the error box of a reply ending in an error code, the unknown mode's box
    SignalAnalysis();
    EXPECT_FALSE(QuietErrors);
    EXPECT_EQ(WinCount(), 1);
  }
}

}  // namespace
