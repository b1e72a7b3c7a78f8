// The frame receiver: what it makes of good frames, damaged ones and frames too long for the
// buffer, and how long it waits for bytes that do not come.

#include <string>
#include <vector>

#include "link/frames.h"
#include "link/serial.h"
#include "tests/link/link_fixture.h"

namespace {

using ReceiveTest = LinkTest;

std::string FrameData() {
  return std::string(reinterpret_cast<const char*>(RxFrame.data),
                     static_cast<size_t>(RxFrame.length));
}

void ExpectEmptyFrame(const char* name) {
  EXPECT_EQ(RxFrame.control, 0) << name;
  EXPECT_EQ(RxFrame.length, 0) << name;
  EXPECT_EQ(RxFrame.data[0], 0) << name;
  EXPECT_EQ(RxFrame.error, 0) << name;
}

struct FrameCase {
  const char* name;
  std::string wire;
  uint8_t control;
  std::string data;
  int error;
};

TEST_F(ReceiveTest, CompleteFramesYieldControlDataLengthAndErrorCode) {
  const std::vector<FrameCase> cases = {
      {"reply with status 0", Bytes({1, 0x4F, 'H', 'P', 0, 0x17}), 0x4F, Bytes({'H', 'P', 0}), 0},
      {"reply with status 2", Bytes({1, 0x4F, 'H', 'P', 2, 0x17}), 0x4F, Bytes({'H', 'P', 2}), 2},
      {"too short for a status", Bytes({1, 0x30, 'A', 0x0D, 0x17}), 0x30, "A\r", 0},
      {"position alone makes the status", Bytes({1, 0x30, 'A', 'B', 0x0D, 0x17}), 0x30, "AB\r", 13},
      {"last byte 0x80 is negative", Bytes({1, 0x30, 'A', 'B', 0x80, 0x17}), 0x30,
       Bytes({'A', 'B', 0x80}), -128},
      {"last byte 22 is no status", Bytes({1, 0x30, 'A', 'B', 22, 0x17}), 0x30,
       Bytes({'A', 'B', 22}), 0},
      {"escaped ETB is data", Bytes({1, 0x30, 'a', 0x10, 0x17, 'b', 0x17}), 0x30,
       "a\x17"
       "b",
       0},
      {"escaped DLE is data", Bytes({1, 0x30, 0x10, 0x10, 'c', 0x17}), 0x30,
       "\x10"
       "c",
       0},
      {"bytes before the SOH are dropped", "xy\r" + Bytes({1, 0x4F, 'G', 'G', 0, 0x17}), 0x4F,
       Bytes({'G', 'G', 0}), 0},
      {"two SOH start the frame afresh", Bytes({1, 1, 0x30, 'A', 0x17}), 0x30, "A", 0},
      {"control byte may be DLE", Bytes({1, 0x10, 'A', 0x17}), 0x10, "A", 0},
      {"no data at all", Bytes({1, 0x5F, 0x17}), 0x5F, "", 0},
      {"line error byte is data", Bytes({1, 0x30, 'a', '!', 'b', 0x17}), 0x30, "a!b", 0},
  };
  for (const FrameCase& c : cases) {
    HeadlessPeerSend(c.wire);
    ASSERT_EQ(FrameCount.load(), 1) << c.name;
    ReceiveHostFrame();
    EXPECT_EQ(FrameCount.load(), 0) << c.name;
    EXPECT_EQ(RxFrame.control, c.control) << c.name;
    EXPECT_EQ(FrameData(), c.data) << c.name;
    EXPECT_EQ(RxFrame.data[RxFrame.length], 0) << c.name;
    EXPECT_EQ(RxFrame.error, c.error) << c.name;
    EXPECT_EQ(RxGetByte(), -1) << c.name;
  }
}

TEST_F(ReceiveTest, DamagedFramesLeaveRxFrameEmpty) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"SOH alone", Bytes({1})},
      {"no data after the control byte", Bytes({1, 0x4F})},
      {"data running dry", Bytes({1, 0x4F, 'H', 'P'})},
      {"DLE at the very end", Bytes({1, 0x4F, 'H', 0x10})},
      {"no SOH", "garbage"},
  };
  for (const auto& [name, wire] : cases) {
    RxFrame.control = 0x30;  // something from before, to see it cleared
    RxFrame.length = 5;
    HeadlessPeerSend(wire);
    uint32_t start = PcMillis();
    ReceiveHostFrame();
    ExpectEmptyFrame(name);
    EXPECT_LT(PcMillis() - start, 300u) << name;
    EXPECT_EQ(RxGetByte(), -1) << name;
  }
}

// A damaged frame must not take the next one with it: an unescaped SOH always starts a frame.
TEST_F(ReceiveTest, SohInsideAFrameBreaksItOffAndStartsTheNext) {
  struct NextCase {
    const char* name;
    std::string wire;
    std::vector<std::pair<uint8_t, std::string>> frames;  // control byte and data, in order
  };
  const std::string co_reply = Bytes({1, 0x40, 'C', 'O', 0x30, 0x31, 0x30, 0x30, 0x30, 0x17});
  const std::vector<NextCase> cases = {
      {"lone DLE before an ETB, then a reply",
       Bytes({1, 0x30, 'h', 'i', 0x10, 0x17}) + co_reply,
       {{0x40, "CO\x30\x31\x30\x30\x30"}}},
      {"SOH SOH then received text",
       Bytes({1, 1, 0x30, 't', 'e', 'x', 't', 0x17}),
       {{0x30, "text"}}},
      {"frame cut short by the next",
       Bytes({1, 0x30, 'c', 'u', 't', 1, 0x31, 'o', 'k', 0x17}),
       {{0x31, "ok"}}},
      {"escaped SOH stays data",
       Bytes({1, 0x30, 'a', 0x10, 0x01, 'b', 0x17}),
       {{0x30,
         "a\x01"
         "b"}}},
      {"stray ETBs between frames",
       Bytes({0x17, 0x17, 1, 0x30, 'a', 0x17, 0x17, 1, 0x31, 'b', 0x17}),
       {{0x30, "a"}, {0x31, "b"}}},
  };
  for (const NextCase& c : cases) {
    HeadlessPeerSend(c.wire);
    EXPECT_EQ(FrameCount.load(), static_cast<int>(c.frames.size())) << c.name;
    for (const auto& [control, data] : c.frames) {
      uint32_t start = PcMillis();
      ReceiveHostFrame();
      EXPECT_EQ(PcMillis(), start) << c.name << ": a counted frame is read without waiting";
      EXPECT_EQ(RxFrame.control, control) << c.name;
      EXPECT_EQ(FrameData(), data) << c.name;
    }
    EXPECT_EQ(FrameCount.load(), 0) << c.name;
    EXPECT_EQ(RxGetByte(), -1) << c.name;
  }
}

// A frame whose start a reader of raw bytes took (or a receiver that gave up on it before its end
// had come) leaves its ETB behind. That ETB is not a frame to wait for.
TEST_F(ReceiveTest, RestOfAFrameWhoseStartWasReadIsDroppedWithoutWaiting) {
  HeadlessPeerSend(Bytes({1, 0x30, 'a'}));
  ReceiveHostFrame();  // nothing counted: waits, then gives up as the data runs dry
  ExpectEmptyFrame("given up");
  HeadlessPeerSend(Bytes({'b', 0x17}));
  ASSERT_EQ(FrameCount.load(), 1);
  uint32_t start = PcMillis();
  ReceiveHostFrame();
  EXPECT_EQ(PcMillis(), start);
  ExpectEmptyFrame("rest of the frame");
  EXPECT_EQ(FrameCount.load(), 0);

  // With a whole frame behind it, that frame is read in the same call.
  HeadlessPeerSend(Bytes({1, 0x30, 'a'}));
  ReceiveHostFrame();
  HeadlessPeerSend(Bytes({'b', 0x17, 1, 0x31, 'c', 0x17, 1, 0x32}));
  ReceiveHostFrame();
  EXPECT_EQ(RxFrame.control, 0x31);
  EXPECT_EQ(FrameData(), "c");
  EXPECT_EQ(FrameCount.load(), 0);
  EXPECT_EQ(RxGetByte(), 1) << "the frame still arriving is left in the ring";
}

TEST_F(ReceiveTest, NothingWaitingReturnsAfterTheHuntLimit) {
  uint32_t start = PcMillis();
  ReceiveHostFrame();
  uint32_t waited = PcMillis() - start;
  EXPECT_GT(waited, 100u);
  EXPECT_LT(waited, 120u);
  ExpectEmptyFrame("empty ring");
  EXPECT_EQ(FrameCount.load(), 0);  // taken down, but never below 0
}

TEST_F(ReceiveTest, FrameCountIsTakenDownByOnePerFrame) {
  HeadlessPeerSend(Bytes({1, 0x30, 'a', 0x17, 1, 0x30, 'b', 0x17}));
  ASSERT_EQ(FrameCount.load(), 2);
  ReceiveHostFrame();
  EXPECT_EQ(FrameCount.load(), 1);
  EXPECT_EQ(FrameData(), "a");
  ReceiveHostFrame();
  EXPECT_EQ(FrameCount.load(), 0);
  EXPECT_EQ(FrameData(), "b");
}

TEST_F(ReceiveTest, SlowSohAndControlByteAreWaitedForUpToTheLimit) {
  uint32_t now = PcMillis();
  peer.ReplyAt(now + 90, Bytes({1}));
  peer.ReplyAt(now + 180, Bytes({0x30, 'z', 0x17}));
  ReceiveHostFrame();
  EXPECT_EQ(RxFrame.control, 0x30);
  EXPECT_EQ(FrameData(), "z");
}

TEST_F(ReceiveTest, DataPhaseGivesUpAfterSixteenEmptyReadsFollowingAByte) {
  // Each empty read of the data phase lets the headless clock move by one millisecond, so a byte
  // that arrives n ms after the last one was seen after n - 1 empty reads.
  struct GapCase {
    uint32_t gap_ms;
    bool complete;
  };
  for (GapCase c : {GapCase{1, true}, GapCase{15, true}, GapCase{16, false}}) {
    HeadlessPeerSend(Bytes({1, 0x30, 'a'}));
    peer.ReplyAt(PcMillis() + c.gap_ms, Bytes({'b', 0x17}));
    ReceiveHostFrame();
    if (c.complete) {
      EXPECT_EQ(FrameData(), "ab") << c.gap_ms;
    } else {
      ExpectEmptyFrame("late byte");
      HeadlessAdvance(c.gap_ms);
      DrainRx();
    }
  }
}

TEST_F(ReceiveTest, OverlongFrameIsCutAndTheNextFrameIsIntact) {
  std::string payload(1000, 'a');
  payload += '\x05';
  HeadlessPeerSend("\x01\x30" + payload + "\x17" + Bytes({1, 0x4F, 'G', 'G', 0, 0x17}));
  ASSERT_EQ(FrameCount.load(), 2);
  ReceiveHostFrame();
  EXPECT_EQ(RxFrame.control, 0x30);
  EXPECT_EQ(RxFrame.length, FrameDataSize - 1);
  EXPECT_EQ(RxFrame.data[FrameDataSize - 1], 0);
  EXPECT_EQ(FrameData(), std::string(FrameDataSize - 1, 'a'));
  EXPECT_EQ(RxFrame.error, 5);  // the real last byte before the ETB
  ReceiveHostFrame();
  EXPECT_EQ(RxFrame.control, 0x4F);
  EXPECT_EQ(FrameData(), Bytes({'G', 'G', 0}));
}

TEST_F(ReceiveTest, FrameOfExactlyTheBufferSizeKeepsEveryByte) {
  std::string payload(FrameDataSize - 1, 'k');
  HeadlessPeerSend("\x01\x30" + payload + "\x17");
  ReceiveHostFrame();
  EXPECT_EQ(FrameData(), payload);
  EXPECT_EQ(RxFrame.data[FrameDataSize - 1], 0);
}

}  // namespace
