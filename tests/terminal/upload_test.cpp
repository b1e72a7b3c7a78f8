// The upload as the split-screen terminal sends it: paced bytes through the same send rules as
// typing, Ctrl-Z by mode, the last partial line at the end, ESC, and the pause while the
// controller is not ready.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;

class UploadTest : public TerminalFixture {
 protected:
  void StartUpload(const std::string& content) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    // Reading has to start at the first byte, not where the writing ended. The stream then belongs
    // to UploadState and is closed by the end of the upload or by UploadClose in TearDown.
    std::rewind(f);
    UploadState.stream = f;
  }
};

struct UploadCase {
  const char* name;
  int mode;
  std::string content;
  // Bodies are compared as they went over the line, so a DLE or ETB from the file appears behind
  // an added DLE.
  Bodies sent;
};

TEST_F(UploadTest, FileIsSentByTheModesRulesAndItsLastLineAtTheEnd) {
  // Literals are split after \x1A because a hex escape would otherwise take the following B as
  // another digit.
  const UploadCase cases[] = {
      {"baudot words", ModeBaudot, "AB CD", {"AB ", "CD"}},
      {"baudot skips ctrl-z",
       ModeBaudot,
       "A\x1A"
       "B\r",
       {"AB\r"}},
      {"morse skips ctrl-z", ModeMorse, "\x1AK", {"K"}},
      {"packet sends ctrl-z",
       ModePacket,
       "A\x1A"
       "B\rC",
       {"A\x1A"
        "B\r",
        "C"}},
      {"ascii sends ctrl-z", ModeAscii, "A\x1A", {"A\x1A"}},
      {"packet line ends after framing bytes",
       ModePacket,
       "a\x10\rb\x17\rc\x10\x10\r",
       {"a\x10\x10\r", "b\x10\x17\r", "c\x10\x10\x10\x10\r"}},
  };
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    StartUpload(c.content);
    std::string tx_row, label;
    // The upload must finish before the Esc, which would otherwise stop it instead of leaving the
    // screen. At 15 ms a byte, the longest content, 10 bytes, needs about 150 ms.
    HeadlessPushDelay(2000);
    HeadlessPushAction([&] {
      tx_row = Trimmed(RxRows + 1);
      label = Status(1, 60, 6);
    });
    Esc();
    RunScreen(c.mode);
    EXPECT_EQ(DataBodies(), c.sent);
    EXPECT_EQ(UploadState.stream, nullptr);
    EXPECT_EQ(tx_row, "") << "uploaded bytes are not echoed";
    EXPECT_EQ(label, "      ");
    // An empty script shows that the single Esc was used up and cannot spill into the next case.
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

TEST_F(UploadTest, EscStopsTheUploadAndSendsItsPartialLineThenASecondEscLeaves) {
  // Without a carriage return no packet is due before the end. All 100 bytes would take about 1500
  // ms, so an Esc after 100 ms finds only a few of them read, and these go out as one frame.
  StartUpload(std::string(100, 'a'));
  bool open_after_first_esc = false;
  HeadlessPushDelay(100);
  Esc();
  AfterKeys([&] { open_after_first_esc = ReceiveWindow != nullptr; });
  Esc();
  RunScreen(ModePacket);
  EXPECT_TRUE(open_after_first_esc);
  EXPECT_EQ(UploadState.stream, nullptr);
  const Bodies sent = DataBodies();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_GT(sent[0].size(), 0u);
  EXPECT_LT(sent[0].size(), 100u);
  EXPECT_EQ(sent[0], std::string(sent[0].size(), 'a'));
}

TEST_F(UploadTest, BytesArePacedAtFifteenMilliseconds) {
  StartUpload(std::string(100, 'b'));
  long read_after_150ms = -1;
  HeadlessPushDelay(150);
  // The file position counts the bytes taken so far, and has to be read before Esc closes the
  // stream. At most 150 / 15 + 1 = 11 are allowed, the extra one for a byte sent at the very
  // start.
  HeadlessPushAction([&] { read_after_150ms = std::ftell(UploadState.stream); });
  Esc();  // ends the upload
  Esc();  // leaves
  RunScreen(ModePacket);
  EXPECT_GE(read_after_150ms, 1);
  EXPECT_LE(read_after_150ms, 150 / 15 + 1);
}

// AMTOR's error state (5) holds the upload until the controller reports another state.
TEST_F(UploadTest, AmtorErrorStatePausesTheUpload) {
  replies["OP"] = "AC5S";
  StartUpload("AB CD ");
  long read_while_paused = -1;
  // Start values that the checks reject make the test fail if the scripted action never runs.
  size_t sent_while_paused = 99;
  HeadlessPushDelay(1000);
  HeadlessPushAction([&] {
    read_while_paused = std::ftell(UploadState.stream);
    sent_while_paused = DataFrames().size();
    replies["OP"] = "AC4S";
  });
  // Leaves time for a new status report to lift the pause and for all six bytes to go out, so that
  // the one Esc leaves the screen.
  HeadlessPushDelay(2000);
  Esc();
  RunScreen(ModeAmtor);
  EXPECT_EQ(read_while_paused, 0);
  EXPECT_EQ(sent_while_paused, 0u);
  EXPECT_EQ(DataBodies(), (Bodies{"AB ", "CD "}));
}

// Packets not yet acknowledged on the channel hold the upload too.
TEST_F(UploadTest, UnacknowledgedPacketsPauseTheUpload) {
  replies["CO"] = std::string("\x33\x31\x32\x30\x30", 5) + "W1AW";  // connected, 2 outstanding
  StartUpload("hello\r");
  size_t sent_while_paused = 99;
  HeadlessPushDelay(1000);
  HeadlessPushAction([&] {
    sent_while_paused = DataFrames().size();
    // Only the unacknowledged count changes, from 2 to 0; the link stays connected, so that count
    // alone releases the upload.
    replies["CO"] = std::string("\x33\x31\x30\x30\x30", 5) + "W1AW";
  });
  HeadlessPushDelay(2000);
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(sent_while_paused, 0u);
  EXPECT_EQ(DataBodies(), (Bodies{"hello\r"}));
}

}  // namespace
