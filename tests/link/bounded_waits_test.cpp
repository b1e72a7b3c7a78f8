// Every wait of the link ends: a command exchange whose reply is buried under other frames, a
// settling line that never goes quiet, a data exchange that only ever gets other frames. Each
// ends as a silent controller would, within a bound, however the line behaves.

#include <string>
#include <vector>

#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "pc/serial.h"
#include "tests/link/link_fixture.h"

namespace {

using BoundedWaitsTest = LinkTest;

const uint8_t HpFrame[] = {SOH, 'O', 'H', 'P', 'Y', ETB};

// A line that brings `bytes` every `every_ms` from now on and hears nothing.
void Stream(const std::string& bytes, uint32_t every_ms) {
  HeadlessPeer line;
  uint32_t next = PcMillis();
  line.on_tick = [bytes, every_ms, next](uint32_t now_ms) mutable {
    if (now_ms < next) return;
    next = now_ms + every_ms;
    HeadlessPeerSend(bytes);
  };
  HeadlessSetPeer(line);
}

TEST_F(BoundedWaitsTest, CommandBuriedUnderOtherFramesEndsAfterItsTwelveTries) {
  struct BuriedCase {
    const char* name;
    std::string frame;
    uint32_t every_ms;
  };
  const std::vector<BuriedCase> cases = {
      {"received data", Bytes({1, 0x30, 'n', 'o', 'i', 's', 'e', 0x17}), 100},
      {"replies to other commands", Bytes({1, 0x4F, 'X', 'W', 0, 0x17}), 50},
      {"status frames", Bytes({1, 0x5F, 'Q', 'Q', 0x17}), 300},
      {"a frame just inside every wait", Bytes({1, 0x3F, 'm', 0x17}), 740},
  };
  for (const BuriedCase& c : cases) {
    SetUp();
    HeadlessSetIdleLimit(120000);  // a wait that never ends fails the test instead of hanging it
    Stream(c.frame, c.every_ms);
    uint32_t start = PcMillis();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = ExitCodeOf([] { SendCommand(HpFrame); });
    std::string said = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    uint32_t took = PcMillis() - start;
    EXPECT_EQ(code, 3) << c.name;
    EXPECT_EQ(said, "LINK ERROR...Program Abort") << c.name;
    // Twelve waits of 750 ms, as for a controller that says nothing at all.
    EXPECT_GE(took, 12 * 750u) << c.name;
    EXPECT_LT(took, 12 * 750u + 800u) << c.name;
  }
}

TEST_F(BoundedWaitsTest, ReplyAfterSecondsOfOtherFramesIsStillTaken) {
  uint32_t start = PcMillis();
  HeadlessPeer line;
  uint32_t next = start;
  // Received data every 100 ms, and the reply 6 s on.
  line.on_tick = [&, next](uint32_t now_ms) mutable {
    if (now_ms >= next) {
      next = now_ms + 100;
      HeadlessPeerSend(Bytes({1, 0x30, 'h', 'i', 0x17}));
    }
    if (now_ms >= start + 6000 && now_ms < start + 6001) {
      HeadlessPeerSend(Bytes({1, 0x4F, 'H', 'P', 0, 0x17}));
    }
  };
  HeadlessSetPeer(line);
  EXPECT_EQ(SendCommand(HpFrame), 0);
  EXPECT_GE(PcMillis() - start, 6000u);
  EXPECT_LT(PcMillis() - start, 6100u);
  // The other frames were held as before, in order.
  EXPECT_GT(HeldFrameCount(), 0);
  Frame held;
  ASSERT_TRUE(TakeHeldFrame(&held));
  EXPECT_EQ(held.control, 0x30);
}

TEST_F(BoundedWaitsTest, BoundedExchangeReturnsWithoutTheReply) {
  const struct {
    const char* name;
    bool chatter;
  } cases[] = {{"silent", false}, {"only other frames", true}};
  for (const auto& c : cases) {
    SetUp();
    if (c.chatter) Stream(Bytes({1, 0x30, 'x', 0x17}), 100);
    uint32_t start = PcMillis();
    EXPECT_EQ(SendCommandBounded(HpFrame, 2), NoReply) << c.name;
    EXPECT_GE(PcMillis() - start, 2 * 750u) << c.name;
    EXPECT_LT(PcMillis() - start, 2 * 750u + 120u) << c.name;
    if (!c.chatter) {
      EXPECT_EQ(HeadlessTakeSent(),
                Bytes({1, 'O', 'H', 'P', 'Y', 0x17, 1, 1, 1, 'O', 'H', 'P', 'Y', 0x17}))
          << c.name;
    }
  }
}

TEST_F(BoundedWaitsTest, SettleOnALineThatNeverGoesQuietEndsTheProgram) {
  struct NoisyCase {
    const char* name;
    std::string bytes;
    uint32_t every_ms;
  };
  const std::vector<NoisyCase> cases = {
      // Bytes in every millisecond, more than one: the line is never found empty at a quiet mark.
      {"text without a prompt", "IQ", 1},
      {"text with colons in it", "a:b:c:d", 1},
  };
  for (const NoisyCase& c : cases) {
    SetUp();
    HeadlessSetIdleLimit(120000);
    Stream(c.bytes, c.every_ms);
    uint32_t start = PcMillis();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = ExitCodeOf([] { Settle(); });
    std::string said = testing::internal::GetCapturedStdout();
    std::string why = testing::internal::GetCapturedStderr();
    uint32_t took = PcMillis() - start;
    EXPECT_EQ(code, 3) << c.name;
    EXPECT_EQ(said, "LINK ERROR...Program Abort") << c.name;
    EXPECT_NE(why.find("/dev/ttyS0 at 9600 baud never went quiet"), std::string::npos)
        << c.name << ": " << why;
    EXPECT_GE(took, 5000u) << c.name;
    EXPECT_LT(took, 5300u) << c.name;
    EXPECT_FALSE(PcSerialIsOpen()) << c.name;
  }
}

TEST_F(BoundedWaitsTest, SettleOnALineThatQuietensLateStillReturns) {
  HeadlessPeer line;
  uint32_t start = PcMillis();
  line.on_tick = [start](uint32_t now_ms) {
    if (now_ms - start < 4000) HeadlessPeerSend("chatter");
  };
  HeadlessSetPeer(line);
  Settle();
  EXPECT_GE(PcMillis() - start, 4000u);
  EXPECT_LT(PcMillis() - start, 4200u);
}

TEST_F(BoundedWaitsTest, DataExchangeAmongOtherFramesGivesUpQuietly) {
  HeadlessSetIdleLimit(120000);
  // Every poll is answered, but never with "GG" or "XX": a line of frames that are not the
  // controller's answers.
  HeadlessPeer line;
  line.on_bytes = [](const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == 0x17) HeadlessPeerSend(Bytes({1, 0x30, 'z', 0x17}));
    }
  };
  HeadlessSetPeer(line);
  const uint8_t data[] = {SOH, 0x20, 'h', 'i', '\r', ETB};
  uint32_t start = PcMillis();
  int code = ExitCodeOf([&] { SendDataFrame(data); });
  EXPECT_EQ(code, -1);  // the program goes on
  EXPECT_GE(PcMillis() - start, 30000u);
  EXPECT_LT(PcMillis() - start, 31000u);
}

}  // namespace
