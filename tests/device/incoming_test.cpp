// What a frame from the controller does to the receive window and the capture: which kinds are
// shown, in which colour, the channel headers, the held frame, and damaged or oversized frames.
#include "device/incoming.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/capture.h"
#include "pc/video.h"
#include "tests/device/controller_fixture.h"
#include "tests/support/capture_file.h"

namespace {

// A receive window over the top 10 rows, as the terminal screen opens it.
class IncomingFrameTest : public ControllerFixture {
 protected:
  // The base class resets the program state and opens the port, so it goes first; the window and
  // the channel set afterwards would not survive that reset.
  void SetUp() override {
    ControllerFixture::SetUp();
    ReceiveWindow = WinOpen(0, 0, RxRows, 80, 0, Colour(SlotRxText), Colour(SlotRxText));
    LastShownChannel = NoChannel;
    // The stream is put in place directly, without CaptureStart. A tmpfile has no name and
    // disappears when it is closed.
    CaptureState.stream = std::tmpfile();
    ASSERT_NE(CaptureState.stream, nullptr);
    CaptureState.hold = false;
  }
  void TearDown() override {
    CaptureClose();
    // The base class closes all windows next, so the pointer is cleared before it can dangle.
    ReceiveWindow = nullptr;
    ControllerFixture::TearDown();
  }
  // Rows 10 to 24 lie outside the window; the noise test compares them before and after.
  static constexpr int RxRows = 10;

  // Puts a frame on the line and handles one frame.
  static void Receive(uint8_t control, const std::string& data) {
    SendFrame(control, data);
    HandleNextFrame();
  }
  // Characters of a window row, trailing blanks removed.
  static std::string Row(int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += static_cast<char>(VideoPage().cells[row][col].ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static uint8_t AttrAt(int row, int col) { return VideoPage().cells[row][col].attr; }
};

TEST_F(IncomingFrameTest, PacketHeadersMarkEachChangeOfChannel) {
  Receive('1', "one\r\n");
  Receive('1', "again\r\n");
  Receive('2', "two\r\n");
  EXPECT_EQ(Row(0), "Channel 1:");
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "again");
  EXPECT_EQ(Row(3), "Channel 2:");
  EXPECT_EQ(Row(4), "two");
  // The channel is kept as the control byte, the character '2', and not as the number 2.
  EXPECT_EQ(LastShownChannel, '2');
  EXPECT_EQ(Captured(), "Channel 1:\r\none\r\nagain\r\nChannel 2:\r\ntwo\r\n");
}

TEST_F(IncomingFrameTest, SameChannelAfterADisconnectGetsItsHeaderAgain) {
  Receive('3', "a\r\n");
  LastShownChannel = NoChannel;  // the status line found the channel disconnected
  Receive('3', "b\r\n");
  EXPECT_EQ(Captured(), "Channel 3:\r\na\r\nChannel 3:\r\nb\r\n");
}

TEST_F(IncomingFrameTest, NoHeadersOutsidePacketMode) {
  CurrentMode = ModeAmtor;
  Receive('0', "RYRY\r\n");
  Receive('?', "monitored\r\n");
  EXPECT_EQ(Row(0), "RYRY");
  EXPECT_EQ(Row(1), "monitored");
  EXPECT_EQ(LastShownChannel, NoChannel);
}

TEST_F(IncomingFrameTest, ColoursByKind) {
  // With equal colours the attribute checks below would pass whatever the handler did.
  ASSERT_NE(Colour(SlotRxText), Colour(SlotEchoedText));
  CurrentMode = ModeBaudot;
  Receive('P', "*** CONNECTED\r\n");
  Receive('0', "hello\r\n");
  Receive('/', "echo\r\n");
  Receive(':', "more\r\n");
  EXPECT_EQ(Row(0), "*** CONNECTED");
  EXPECT_EQ(AttrAt(0, 0), Colour(SlotEchoedText));
  EXPECT_EQ(AttrAt(1, 0), Colour(SlotRxText));
  EXPECT_EQ(AttrAt(2, 0), Colour(SlotEchoedText));
  EXPECT_EQ(AttrAt(3, 0), Colour(SlotRxText));
  EXPECT_EQ(ReceiveWindow->text_attr, Colour(SlotRxText));
}

// A link message begins a line of its own, on the screen and in the capture alike, whether the
// text before it ended its line or not; an echo or received text goes on where the text stands.
TEST_F(IncomingFrameTest, LinkMessagesBeginAFreshLine) {
  const struct {
    const char* what;
    uint8_t before_control;
    const char* before;
    uint8_t control;
    const char* message;
    std::vector<std::string> rows;
    const char* captured;
  } cases[] = {
      {"after text without a line end",
       '1',
       "hello de W1AW",
       'Q',
       "*** CONNECTED to W1AW\r\n",
       {"Channel 1:", "hello de W1AW", "*** CONNECTED to W1AW", ""},
       "Channel 1:\r\nhello de W1AW\r\n*** CONNECTED to W1AW\r\n"},
      {"after a whole line",
       '1',
       "hello\r\n",
       'Q',
       "*** DISCONNECTED\r\n",
       {"Channel 1:", "hello", "*** DISCONNECTED", ""},
       "Channel 1:\r\nhello\r\n*** DISCONNECTED\r\n"},
      {"an echo goes on", '0', "RYRY ", '/', "echo", {"RYRY echo", ""}, "RYRY echo"},
      {"received text goes on", '0', "RYRY ", ':', "more", {"RYRY more", ""}, "RYRY more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WinClear(ReceiveWindow);
    LastShownChannel = NoChannel;
    CaptureClose();
    CaptureState.stream = std::tmpfile();
    CaptureState.hold = false;
    CurrentMode = c.before_control == '1' ? ModePacket : ModeAmtor;
    Receive(c.before_control, c.before);
    Receive(c.control, c.message);
    for (size_t row = 0; row < c.rows.size(); ++row)
      EXPECT_EQ(Row(static_cast<int>(row)), c.rows[row]) << row;
    EXPECT_EQ(Captured(), c.captured);
  }
  // An empty link message writes nothing, not even the line end.
  WinClear(ReceiveWindow);
  Receive('0', "text");
  Receive('P', "");
  EXPECT_EQ(ReceiveWindow->cur_col, 4);
}

TEST_F(IncomingFrameTest, KindsNotShownLeaveScreenAndCaptureAlone) {
  const std::string before = HeadlessScreenText();
  for (uint8_t control : {0x4F, 0x40, 0x49, 0x5F, 0x5A, 0x2E, 0x20, 0x60, 0x00, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(control));
    SendFrame(control, "hidden\r\n");
    ASSERT_EQ(FrameCount.load(), 1);
    HandleNextFrame();
    EXPECT_EQ(FrameCount.load(), 0);  // consumed all the same
  }
  EXPECT_EQ(HeadlessScreenText(), before);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(IncomingFrameTest, WithoutAReceiveWindowTheFrameIsDropped) {
  ReceiveWindow = nullptr;
  const std::string before = HeadlessScreenText();
  SendFrame('1', "lost\r\n");
  HandleNextFrame();
  EXPECT_EQ(FrameCount.load(), 0);
  EXPECT_EQ(HeadlessScreenText(), before);
  EXPECT_TRUE(Captured().empty());
  EXPECT_EQ(LastShownChannel, NoChannel);
}

TEST_F(IncomingFrameTest, HeldFramesComeFirstInOrderAndOnlyOnce) {
  const uint8_t one[] = "held\r\n";
  const uint8_t two[] = "also\r\n";
  ASSERT_TRUE(HoldFrame(one, static_cast<int>(sizeof one - 1), '2'));
  ASSERT_TRUE(HoldFrame(two, static_cast<int>(sizeof two - 1), '2'));
  SendFrame('2', "ring\r\n");

  HandleNextFrame();
  EXPECT_EQ(HeldFrameCount(), 1);
  HandleNextFrame();
  EXPECT_EQ(HeldFrameCount(), 0);
  EXPECT_EQ(FrameCount.load(), 1);
  HandleNextFrame();
  EXPECT_EQ(FrameCount.load(), 0);
  EXPECT_EQ(Captured(), "Channel 2:\r\nheld\r\nalso\r\nring\r\n");
  EXPECT_EQ(Row(1), "held");
  EXPECT_EQ(Row(2), "also");
  EXPECT_EQ(Row(3), "ring");
}

TEST_F(IncomingFrameTest, SavedCursorIsWhereTheTextEnded) {
  CurrentMode = ModeAscii;
  // Values no cursor can have, so a handler that stored nothing would be caught. "ab" and CR LF
  // lead to row 1, and "cdef" ends at column 4.
  SavedCursorRow = SavedCursorCol = -1;
  Receive('0', "ab\r\ncdef");
  EXPECT_EQ(SavedCursorRow, 1);
  EXPECT_EQ(SavedCursorCol, 4);
}

TEST_F(IncomingFrameTest, EmptyAndDamagedFramesWriteNothing) {
  const std::string before = HeadlessScreenText();
  CurrentMode = ModeAscii;
  Receive('0', "");  // no data at all
  // A frame that stops before its ETB: the receiver gives up and leaves RxFrame empty.
  Send(std::string("\x01\x30partial", 9));
  HandleNextFrame();
  EXPECT_EQ(RxFrame.length, 0);
  // Nothing on the line at all.
  HandleNextFrame();
  EXPECT_EQ(RxFrame.control, 0);
  EXPECT_EQ(HeadlessScreenText(), before);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(IncomingFrameTest, AFullSizeFrameLosesNothingToItsHeader) {
  // Header and data cannot share the buffer: 12 bytes of "Channel 4:" with CR LF plus
  // FrameDataSize - 1 of data are 11 more than FrameDataSize. The capture must still hold both
  // whole, while RxFrame keeps its length below FrameDataSize and a NUL after the text.
  std::string data(FrameDataSize - 1, 'x');
  for (size_t i = 0; i < data.size(); i += 50) data[i] = '\n';
  Receive('4', data);
  EXPECT_EQ(Captured(), "Channel 4:\r\n" + data);
  EXPECT_LE(RxFrame.length, FrameDataSize - 1);
  EXPECT_EQ(RxFrame.data[RxFrame.length], 0);
  EXPECT_EQ(std::memcmp(RxFrame.data, "Channel 4:\r\n", 12), 0);
}

TEST_F(IncomingFrameTest, AnOversizedFrameDoesNotOverrun) {
  const std::string data(3 * FrameDataSize, 'y');
  Receive('5', data);
  // Data beyond one buffer may be lost here, so the test sets an upper bound and does not ask for
  // an exact text.
  EXPECT_LE(Captured().size(), static_cast<size_t>(12 + FrameDataSize));
  EXPECT_EQ(Captured().substr(0, 12), "Channel 5:\r\n");
  EXPECT_LE(RxFrame.length, FrameDataSize - 1);
  EXPECT_EQ(RxFrame.data[RxFrame.length], 0);
}

TEST_F(IncomingFrameTest, AHeldFrameWithADamagedLengthStaysInItsBuffer) {
  std::vector<uint8_t> data(5000, 'z');
  HoldFrame(data.data(), 5000, '6');
  HandleNextFrame();
  EXPECT_EQ(HeldFrameCount(), 0);
  EXPECT_EQ(Captured(), "Channel 6:\r\n" + std::string(FrameDataSize - 1, 'z'));
  EXPECT_EQ(RxFrame.data[RxFrame.length], 0);
}

// Line noise rich in the framing bytes: every counted frame is handled, nothing is written outside
// the receive window, and the cursor stays inside it.
TEST_F(IncomingFrameTest, LineNoiseStaysInsideTheWindow) {
  const uint8_t alphabet[] = {0x01, 0x10, 0x17, 0x30, 0x31, 0x39, 0x2F, 0x50, 0x4F,
                              0x07, 0x08, 0x09, 0x0A, 0x0D, 0x00, 0xFF, 'a',  ' '};
  HeadlessSetIdleLimit(3600 * 1000);  // damaged frames each wait out the receiver's timeouts
  uint32_t seed = 12345;
  std::vector<uint8_t> below;
  for (int row = RxRows; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) below.push_back(VideoPage().cells[row][col].ch);
  }
  for (int round = 0; round < 200; ++round) {
    std::string noise;
    const int length = 1 + static_cast<int>((seed >> 8) % 900);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      noise += static_cast<char>(alphabet[(seed >> 16) % sizeof alphabet]);
    }
    Send(noise);
    for (int guard = 0; FrameCount.load() != 0 && guard < 1000; ++guard) HandleNextFrame();
    ASSERT_EQ(FrameCount.load(), 0) << "round " << round;
    EXPECT_GE(SavedCursorRow, 0);
    EXPECT_LT(SavedCursorRow, RxRows);
    EXPECT_GE(SavedCursorCol, 0);
    EXPECT_LT(SavedCursorCol, 80);
  }
  std::vector<uint8_t> after;
  for (int row = RxRows; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) after.push_back(VideoPage().cells[row][col].ch);
  }
  EXPECT_EQ(after, below);
  EXPECT_GT(Captured().size(), 1000u);  // the noise did reach the window
}

TEST_F(IncomingFrameTest, HoldStopsTheCaptureButNotTheScreen) {
  CurrentMode = ModeMorse;
  Receive('0', "kept ");
  // Held text still moves the screen cursor but is not saved for later, so "after" follows "kept "
  // directly in the file.
  CaptureState.hold = true;
  Receive('0', "held ");
  CaptureState.hold = false;
  Receive('0', "after");
  EXPECT_EQ(Row(0), "kept held after");
  EXPECT_EQ(Captured(), "kept after");
}

TEST_F(IncomingFrameTest, WithoutACaptureFramesAreShown) {
  // TearDown calls CaptureClose again, so closing must tolerate a capture that is already closed.
  CaptureClose();
  Receive('1', "shown\r\n");
  EXPECT_EQ(Row(1), "shown");
}

}  // namespace
