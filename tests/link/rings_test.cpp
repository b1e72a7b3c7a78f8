// The serial driver's rings: the store rule of the receiver (escape flag, frame counting, full
// ring, line errors), reading, the transmit ring and opening and closing the port.

#include <cstdio>
#include <string>

#include "link/serial.h"
#include "pc/serial.h"
#include "tests/link/link_fixture.h"

namespace {

std::string ReadAll() {
  std::string bytes;
  for (int byte; (byte = RxGetByte()) != -1;) bytes += static_cast<char>(byte);
  return bytes;
}

uint8_t Pattern(int i) {
  return static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
}

using RingTest = LinkTest;

TEST_F(RingTest, FullRingKeepsTheFirstBytesInOrderAndLosesTheRest) {
  const int capacity = RxRingSize - 1;
  for (int i = 0; i < capacity + 100; ++i) RxStoreByte(Pattern(i), false);
  std::string got = ReadAll();
  ASSERT_EQ(got.size(), static_cast<size_t>(capacity));
  for (int i = 0; i < capacity; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(got[static_cast<size_t>(i)]), Pattern(i)) << "at " << i;
  }
}

// A waiting program is woken for a complete frame and for a byte that lands in an empty ring (a
// reader of raw bytes), not for every byte in between: at the line rate that is two wake-ups a
// frame instead of one a byte.
TEST_F(RingTest, WaitingProgramIsWokenForFrameEndsAndForAFirstByte) {
  const std::string frame = std::string("\x01\x30", 2) + std::string(126, 'a') + "\x17";
  int before = HeadlessWakeCount();
  for (char c : frame) RxStoreByte(static_cast<uint8_t>(c), false);
  EXPECT_EQ(HeadlessWakeCount() - before, 2) << "first byte and ETB";
  before = HeadlessWakeCount();
  for (char c : frame) RxStoreByte(static_cast<uint8_t>(c), false);  // the ring is not empty
  EXPECT_EQ(HeadlessWakeCount() - before, 1) << "ETB only";
  ReadAll();
  before = HeadlessWakeCount();
  RxStoreByte('c', false);
  RxStoreByte('m', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 1) << "raw text: the first byte into the empty ring";
  ReadAll();
  RxStoreByte(':', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 2) << "again once the reader has emptied the ring";
}

// A raw reader that holds its wakes is woken only when the ring is half full (so a flood cannot
// fill it while the reader sleeps), not for the first byte nor for frame ends; released, the old
// rule is back.
TEST_F(RingTest, HeldWakesWakeOnlyAtHalfFull) {
  RxHoldWakes(true);
  int before = HeadlessWakeCount();
  RxStoreByte('x', false);
  RxStoreByte(0x17, false);
  EXPECT_EQ(HeadlessWakeCount() - before, 0) << "first byte and an ETB while held";
  for (int i = 2; i < RxRingSize / 2 - 1; ++i) RxStoreByte('y', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 0) << "one byte short of half full";
  RxStoreByte('z', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 1) << "half full";
  for (int i = 0; i < 100; ++i) RxStoreByte('w', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 1) << "once, not for every byte past it";
  EXPECT_EQ(ReadAll().size(), static_cast<size_t>(RxRingSize / 2 + 100));
  RxHoldWakes(false);
  before = HeadlessWakeCount();
  RxStoreByte('c', false);
  EXPECT_EQ(HeadlessWakeCount() - before, 1) << "released: the first byte wakes again";
}

// The platform's reader lets bytes gather only where that costs nothing worth having: in the
// middle of a frame (it is not complete before its ETB anyway) and for a reader holding its
// wakes; between frames, where a command reply or a raw byte may stand alone, it reads at once.
TEST_F(RingTest, BytesGatherInsideAFrameAndForAHoldingReaderOnly) {
  EXPECT_EQ(RxReadPace().gather_ms, 0) << "between frames";
  RxStoreByte(0x01, false);
  EXPECT_GT(RxReadPace().gather_ms, 0) << "after the SOH";
  RxStoreByte(0x30, false);
  RxStoreByte('a', false);
  RxStoreByte(0x10, false);
  EXPECT_GT(RxReadPace().gather_ms, 0) << "after an escape";
  EXPECT_FALSE(RxReadPace().wait_reads_at_end) << "the frame's bytes are left to the thread";
  RxStoreByte(0x17, false);
  RxStoreByte(0x17, false);
  EXPECT_EQ(RxReadPace().gather_ms, 0) << "after the ETB that ends it";
  RxStoreByte('c', false);
  EXPECT_EQ(RxReadPace().gather_ms, 0) << "raw text, nobody holding";
  RxHoldWakes(true);
  EXPECT_GT(RxReadPace().gather_ms, 0) << "raw text for a holding reader";
  EXPECT_TRUE(RxReadPace().wait_reads_at_end) << "a holding reader's waits read the line";
  RxHoldWakes(false);
  EXPECT_EQ(RxReadPace().gather_ms, 0);
}

TEST_F(RingTest, ByteArrivingOnAFullRingIsOverwrittenByTheNextAfterRoomIsMade) {
  const int capacity = RxRingSize - 1;
  for (int i = 0; i < capacity; ++i) RxStoreByte('a', false);
  RxStoreByte('X', false);  // lost
  RxStoreByte('Y', false);  // lost, in the same free slot
  ASSERT_EQ(RxGetByte(), 'a');
  RxStoreByte('Z', false);
  std::string got = ReadAll();
  ASSERT_EQ(got.size(), static_cast<size_t>(capacity));
  EXPECT_EQ(got.back(), 'Z');
  EXPECT_EQ(got.find_first_of("XY"), std::string::npos);
}

TEST_F(RingTest, PositionsWrapAroundTheEndOfTheRing) {
  // Walk the positions past the end twice with reads in between.
  for (int round = 0; round < 5; ++round) {
    std::string sent;
    for (int i = 0; i < 20000; ++i) {
      uint8_t byte = Pattern(i + round);
      if (byte == DLE || byte == ETB) byte = 'q';
      sent += static_cast<char>(byte);
      RxStoreByte(byte, false);
    }
    ASSERT_EQ(ReadAll(), sent) << "round " << round;
  }
  EXPECT_EQ(FrameCount.load(), 0);
}

struct CountCase {
  const char* name;
  std::vector<std::pair<int, bool>> bytes;  // byte, line error
  std::string stored;
  int frames;
};

// The count is the number of complete frames in the ring: an ETB counts only where it completes a
// frame, so line noise between frames cannot make it outgrow what the receiver can read.
TEST_F(RingTest, EscapesAndLineErrorsDecideWhichEtbCompletesAFrame) {
  const std::pair<int, bool> soh{SOH, false}, ctl{0x30, false}, etb{ETB, false}, dle{DLE, false};
  const std::vector<CountCase> cases = {
      {"frame", {soh, ctl, etb}, "\x01\x30\x17", 1},
      {"stray ETB outside a frame",
       {etb, etb, {'a', false}, etb},
       "\x17\x17"
       "a\x17",
       0},
      {"DLE ETB is data", {soh, ctl, dle, etb}, "\x01\x30\x10\x17", 0},
      {"DLE DLE then ETB", {soh, ctl, dle, dle, etb}, "\x01\x30\x10\x10\x17", 1},
      {"DLE x then ETB", {soh, ctl, dle, {'x', false}, etb}, "\x01\x30\x10x\x17", 1},
      {"DLE outside a frame escapes nothing", {dle, soh, ctl, etb}, "\x10\x01\x30\x17", 1},
      {"ETB as the control byte", {soh, etb, etb}, "\x01\x17\x17", 1},
      {"damaged ETB", {soh, ctl, {ETB, true}}, "\x01\x30!", 0},
      {"damaged SOH starts nothing", {{SOH, true}, ctl, etb}, "!\x30\x17", 0},
      {"damaged DLE does not escape", {soh, ctl, {DLE, true}, etb}, "\x01\x30!\x17", 1},
      {"damaged byte clears the escape", {soh, ctl, dle, {'y', true}, etb}, "\x01\x30\x10!\x17", 1},
      {"SOH inside a frame starts the next",
       {soh, ctl, {'a', false}, soh, ctl, etb},
       "\x01\x30"
       "a\x01\x30\x17",
       1},
      {"two frames",
       {soh, ctl, etb, soh, ctl, {'b', false}, etb},
       "\x01\x30\x17\x01\x30"
       "b\x17",
       2},
  };
  for (const CountCase& c : cases) {
    PortConfigure(12);  // framing state back to "between frames"
    for (auto [byte, error] : c.bytes) RxStoreByte(static_cast<uint8_t>(byte), error);
    EXPECT_EQ(FrameCount.load(), c.frames) << c.name;
    EXPECT_EQ(ReadAll(), c.stored) << c.name;
    EXPECT_EQ(FrameCount.load(), 0) << c.name << ": the frames were read";
  }
}

TEST_F(RingTest, ThousandsOfStrayEtbsCountNothing) {
  for (int i = 0; i < 40000; ++i) RxStoreByte(ETB, false);
  EXPECT_EQ(FrameCount.load(), 0);
}

TEST_F(RingTest, EtbLostOnAFullRingIsNotCounted) {
  RxStoreByte(SOH, false);
  for (int i = 0; i < RxRingSize - 2; ++i) RxStoreByte('a', false);
  RxStoreByte(ETB, false);
  EXPECT_EQ(FrameCount.load(), 0);
  ASSERT_EQ(RxGetByte(), SOH);
  RxStoreByte(ETB, false);  // room again: stored and counted
  EXPECT_EQ(FrameCount.load(), 1);
}

TEST_F(RingTest, ConfigureEndsAHalfStoredFrame) {
  RxStoreByte(SOH, false);
  RxStoreByte(0x30, false);
  RxStoreByte(DLE, false);
  ReadAll();
  PortConfigure(12);
  RxStoreByte(ETB, false);  // between frames now: not an escaped byte, and no frame end either
  EXPECT_EQ(FrameCount.load(), 0);
  for (uint8_t byte : {SOH, uint8_t{0x30}, ETB}) RxStoreByte(byte, false);
  EXPECT_EQ(FrameCount.load(), 1);
}

TEST_F(RingTest, FramesLeftUnreadStayCountedAcrossAReconfigure) {
  HeadlessPeerSend(Bytes({1, 0x30, 'a', 0x17, 1, 0x30, 'b', 0x17, 1, 0x30}));
  PortConfigure(12);
  EXPECT_EQ(FrameCount.load(), 2);
  ReadAll();
  EXPECT_EQ(FrameCount.load(), 0);
}

// A full ring without a complete frame is never read by a program that reads only counted
// frames; it has to make room itself, or every later byte, the controller's answers included, is
// lost for good.
TEST_F(RingTest, JammedRingKeepsOnlyAFrameStillArrivingAtItsEnd) {
  struct JamCase {
    const char* name;
    std::string head;  // the ring is filled with head, noise bytes, tail
    std::string tail;
    std::string kept;
  };
  const std::string arriving = Bytes({1, 0x30, 'k', 'e', 'p', 't'});
  const std::vector<JamCase> cases = {
      {"noise alone", "", "", ""},
      {"a frame start too long ago to be a frame", Bytes({'n', 1, 0x30}), "", ""},
      {"a frame still arriving at the end", "", arriving, arriving},
      {"two frame starts", Bytes({1, 0x30}), Bytes({1, 0x30}) + arriving, arriving},
  };
  for (const JamCase& c : cases) {
    ReadAll();
    PortConfigure(12);
    const size_t noise = static_cast<size_t>(RxRingSize - 1) - c.head.size() - c.tail.size();
    HeadlessPeerSend(c.head + std::string(noise, 'n') + c.tail);
    HeadlessPeerSend("lost");
    EXPECT_EQ(RxClearJam(), RxRingSize - 1 - static_cast<int>(c.kept.size())) << c.name;
    EXPECT_EQ(RxClearJam(), 0) << c.name << ": not jammed any more";
    HeadlessPeerSend(Bytes({'!', 0x17, 1, 0x30, 'z', 0x17}));
    EXPECT_EQ(FrameCount.load(), c.kept.empty() ? 1 : 2) << c.name;
    EXPECT_EQ(ReadAll(), c.kept + Bytes({'!', 0x17, 1, 0x30, 'z', 0x17})) << c.name;
  }
}

TEST_F(RingTest, FullRingWithAFrameInItIsLeftToTheReader) {
  HeadlessPeerSend(Bytes({1, 0x30, 'a', 0x17}));
  HeadlessPeerSend(std::string(RxRingSize - 5, 'n'));
  EXPECT_EQ(RxClearJam(), 0);
  EXPECT_EQ(FrameCount.load(), 1);
}

TEST_F(RingTest, ByteFFIsDistinctFromEmpty) {
  EXPECT_EQ(RxGetByte(), -1);
  RxStoreByte(0xFF, false);
  EXPECT_EQ(RxGetByte(), 255);
  EXPECT_EQ(RxGetByte(), -1);
}

TEST_F(RingTest, UnreadBytesSurviveCloseAndOpen) {
  HeadlessPeerSend("abc");
  PortClose();
  HeadlessPeerSend("lost");  // nobody listens on a closed line
  PortOpen(0x3F8);
  PortConfigure(12);
  HeadlessPeerSend("d");
  EXPECT_EQ(ReadAll(), "abcd");
}

TEST_F(RingTest, TxByteLeavesAtOnce) {
  TxPutByte('*');
  EXPECT_EQ(HeadlessTakeSent(), "*");
  EXPECT_EQ(peer.raw, "*");
}

TEST_F(RingTest, TxBytesQueuedWhileClosedLeaveAfterTheNextOpen) {
  PortClose();
  std::string queued;
  for (int i = 0; i < TxRingSize + 10; ++i) {
    TxPutByte(Pattern(i));  // a full ring with no line to drain it gives up the byte
    if (i < TxRingSize - 1) queued += static_cast<char>(Pattern(i));
  }
  EXPECT_EQ(HeadlessTakeSent(), "");
  PortOpen(0x3F8);
  EXPECT_EQ(HeadlessTakeSent(), queued);
}

TEST_F(RingTest, ConfigureSetsTheRateFromTheDivisor) {
  const std::pair<int, int> cases[] = {{96, 1200}, {48, 2400}, {24, 4800}, {12, 9600}};
  for (auto [divisor, baud] : cases) {
    PortConfigure(divisor);
    EXPECT_EQ(HeadlessSerialBaud(), baud) << divisor;
  }
  PortConfigure(0);  // no rate from a zero divisor: the line keeps its rate
  EXPECT_EQ(HeadlessSerialBaud(), 9600);
}

TEST_F(RingTest, DeviceThatCannotBeOpenedEndsTheProgramNamingIt) {
  struct OpenCase {
    const char* override_device;
    uint16_t port_base;
    const char* message;
  };
  const OpenCase cases[] = {
      {"", 0x2F8, "vorlane: cannot open /dev/ttyS1: Permission denied\n"},
      {"/dev/ttyUSB0", 0x3F8, "vorlane: cannot open /dev/ttyUSB0: Permission denied\n"},
  };
  for (const OpenCase& c : cases) {
    PortClose();
    std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "%s", c.override_device);
    HeadlessFailOpen("Permission denied");
    testing::internal::CaptureStderr();
    int code = -1;
    try {
      PortOpen(c.port_base);
    } catch (const HeadlessExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(PcSerialIsOpen());
  }
  HeadlessFailOpen("");
}

TEST_F(RingTest, PortBaseOutsideTheComTableIsReported) {
  PortClose();
  testing::internal::CaptureStderr();
  int code = -1;
  try {
    PortOpen(0x1234);
  } catch (const HeadlessExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vorlane: port base 0x1234 is not one of COM1 to COM4\n");
}

}  // namespace
