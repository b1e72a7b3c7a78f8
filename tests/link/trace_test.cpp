// The serial trace: one line per frame in each direction and per run of raw text, with the
// program clock, and nothing at all while it is off.

#include "link/trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/frames.h"
#include "link/serial.h"
#include "tests/link/link_fixture.h"

namespace {

// Each test gets its own trace file, so tests running side by side don't write to the same one.
struct TraceTest : LinkTest {
  std::filesystem::path path;

  void SetUp() override {
    LinkTest::SetUp();
    path = std::filesystem::temp_directory_path() /
           ("vorlane-trace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Without shuffling the random seed is 0, so the same name returns on every run and a leftover
    // file has to go first.
    std::filesystem::remove(path);
  }
  void TearDown() override {
    // Also runs after a test that has already closed the trace.
    TraceClose();
    std::filesystem::remove(path);
    LinkTest::TearDown();
  }
  // The lines written so far, without their time column.
  std::vector<std::string> Lines() {
    // The file is read through a second stream, so pending text must reach it first.
    TraceFlush();
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      EXPECT_GE(line.size(), 11u) << line;
      // The clock takes ten columns and a space follows, as in "      1234 ", so the text starts
      // at index 11.
      lines.push_back(line.substr(11));
    }
    return lines;
  }
};

TEST_F(TraceTest, CommandExchangeAndRawTextAreTracedInOrder) {
  ASSERT_EQ(TraceOpen(path.c_str()), 0);
  peer.on_frame = [&](const PeerFrame& frame) {
    // The first HPY goes unanswered, which forces the retry; the second gets the reply.
    if (frame.data == "HPY" && peer.frames.size() == 2) {
      ScriptedPeer::Reply(
          "\x01O"
          "HP" +
          std::string(1, '\0') + "\x17");
    }
  };
  SendRawText("AW 8\r");
  HeadlessPeerSend("AW 8\r\ncmd:");
  Settle();
  const uint8_t hp[] = {SOH, 'O', 'H', 'P', 'Y', ETB};
  EXPECT_EQ(SendCommand(hp), 0);
  // DLE marks the ETB after it as data, so the trace shows \x17 without the DLE; the quote becomes
  // \x22.
  const uint8_t typed[] = {SOH, 0x20, 'a', DLE, ETB, '"', ETB};
  SendHostFrame(typed);
  const std::vector<std::string> expected = {
      "tx raw \"AW 8\\x0D\"", "rx raw \"AW 8\\x0D\\x0Acmd:\"", "tx frame 4F \"HPY\"",
      "tx retry 4F \"HPY\"",  "rx frame 4F \"HP\\x00\"",       "tx frame 20 \"a\\x17\\x22\"",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(TraceTest, LinesCarryTheProgramClock) {
  ASSERT_EQ(TraceOpen(path.c_str()), 0);
  HeadlessAdvance(1234);
  SendPoll();
  TraceFlush();
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, "      1234 tx frame 4F \"GG\"");
}

TEST_F(TraceTest, StrayBytesDamagedFramesAndSyncPrefixesAreShown) {
  ASSERT_EQ(TraceOpen(path.c_str()), 0);
  // The z bytes precede the SOH, so they form a raw run of their own.
  HeadlessPeerSend(Bytes({'z', 'z', 1, 0x30, 'a', 0x17}));
  ReceiveHostFrame();
  // No ETB follows, so the trace calls this frame broken.
  HeadlessPeerSend(Bytes({1, 0x4F, 'H'}));
  ReceiveHostFrame();
  const uint8_t off[] = {SOH, SOH, 'O', 'H', 'O', 'N', ETB};
  SendHostFrame(off);
  const std::vector<std::string> expected = {
      "rx raw \"zz\"",
      "rx frame 30 \"a\"",
      "rx broken 4F \"H\"",
      "tx frame 4F \"HON\" sync=2",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(TraceTest, RawRunsEndAtAPause) {
  ASSERT_EQ(TraceOpen(path.c_str()), 0);
  TxPutByte('a');
  TxPutByte('b');
  HeadlessAdvance(RawPauseMs + 1);
  TxPutByte('c');
  // Nothing follows "c", so the flush in Lines has to write out a run still open.
  const std::vector<std::string> expected = {"tx raw \"ab\"", "tx raw \"c\""};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(TraceTest, NothingIsWrittenWhileTheTraceIsOff) {
  ASSERT_EQ(TraceOpen(path.c_str()), 0);
  TraceClose();
  EXPECT_FALSE(TraceOn);
  SendPoll();
  SendRawText("x");
  // A missing file would also give no lines.
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(TraceOpen("/nonexistent-dir/trace"), -1);
  EXPECT_FALSE(TraceOn);
}

}  // namespace
