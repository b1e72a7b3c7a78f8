// Bytes on their way between the terminal and the controller: frames that come during a command
// exchange are all shown, a macro's framing bytes are data, and uploads reach the controller
// whole, a Linux text file's line ends as the controller's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/sim_line.h"
#include "tests/terminal/sim_station_fixture.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using LinkDataTest = TerminalFixture;

TEST_F(LinkDataTest, EveryFrameThatComesDuringTheStatusCommandsIsShownInOrder) {
  // Two frames during one status command, a third during the next.
  int status_commands = 0;
  bool sent = false;
  on_command = [&](const SentFrame& frame) {
    if (frame.body != "CO") return;
    ++status_commands;
    if (status_commands == 1) {
      SendFrame('0', "one\r\n");
      SendFrame('0', "two\r\n");
    } else if (status_commands == 2) {
      SendFrame('0', "three\r\n");
      sent = true;
    }
  };
  std::string rows;
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] {
    for (int row = 0; row < 5; ++row) rows += Trimmed(row) + "|";
  });
  Esc();
  RunScreen(ModePacket);
  ASSERT_TRUE(sent);
  EXPECT_EQ(rows, "Channel 0:|one|two|three||");
  EXPECT_EQ(HeldFrameCount(), 0);
}

TEST_F(LinkDataTest, AMacrosFramingBytesGoOutAsDataOfItsLine) {
  // Loaded from a macro file: an SOH that would begin a command frame, an ETB that would end
  // the line's frame, and a Ctrl-P Ctrl-Z pair.
  std::snprintf(MacroTable[0], MacroTextSize, "\x01OXX \x17 \x10\x1a\r");
  Scan(0x78);  // Alt-1
  HeadlessPushDelay(1000);
  Esc();
  RunScreen(ModePacket);
  ASSERT_EQ(DataBodies().size(), 1u);
  EXPECT_EQ(DataBodies()[0], "\x10\x01OXX \x10\x17 \x10\x1a\r");
  for (const std::string& command : Commands()) EXPECT_NE(command.substr(0, 2), "XX") << command;
}

// The split-screen terminal against the simulated controller, connected to a station.
class UploadToStationTest : public SimStationFixture {
 protected:
  UploadToStationTest() : SimStationFixture(240000, HandleIncomingFrame) {}
  void SetUp() override {
    SimStationFixture::SetUp();
    if (HasFatalFailure()) return;
    CaptureState.stream = std::tmpfile();
    ASSERT_NE(CaptureState.stream, nullptr);
  }
  void TearDown() override {
    UploadClose();
    SimStationFixture::TearDown();
  }
  static void StartUpload(const std::string& content) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    UploadState.stream = f;
  }
  // The data of channel 0's frames as the controller reads them (escapes removed), joined.
  std::string ChannelData() const {
    std::string data;
    FrameReader reader;
    reader.Feed(reinterpret_cast<const uint8_t*>(line->received.data()), line->received.size(),
                [&](uint8_t control, const std::string& body) {
                  if (control != 0x20) return;
                  for (size_t i = 0; i < body.size(); ++i) {
                    if (body[i] == '\x10' && i + 1 < body.size()) ++i;
                    data += body[i];
                  }
                });
    return data;
  }
  // Connects to W1AW, runs the upload of content and leaves the screen; returns what was shown
  // while the upload went out.
  std::string UploadWhileConnected(const std::string& content, uint32_t upload_ms) {
    std::string before;
    std::string after;
    HeadlessPushScan(ScanF3);
    HeadlessPushKeys("W1AW\r");
    HeadlessPushDelay(6000);
    HeadlessPushAction([&] {
      line->received.clear();
      before = Captured();
      StartUpload(content);
    });
    HeadlessPushDelay(upload_ms);
    HeadlessPushAction([&] {
      after = Captured();
      uploading_at_end = UploadState.stream != nullptr;
    });
    HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
    CurrentMode = ModePacket;
    TerminalScreen();
    return after.substr(before.size() < after.size() ? before.size() : after.size());
  }

  bool uploading_at_end = true;
};

TEST_F(UploadToStationTest, ALinuxTextFileEndsItsLinesAndTheStationAnswersThem) {
  const std::string shown = UploadWhileConnected(
      "Station: IC-7300, 100W, G5RV\n"
      "Antenna up 12 m\n",
      12000);
  EXPECT_FALSE(uploading_at_end);
  EXPECT_EQ(ChannelData(), "Station: IC-7300, 100W, G5RV\rAntenna up 12 m\r");
  // Two lines, two answers from the station.
  int answers = 0;
  for (const char* reply : {"Bulletins are read on the hour.", "Copied your line.",
                            "The next bulletin is about", "Roger. This station is unattended"}) {
    for (size_t at = shown.find(reply); at != std::string::npos; at = shown.find(reply, at + 1)) {
      ++answers;
    }
  }
  EXPECT_EQ(answers, 2) << shown;
}

TEST_F(UploadToStationTest, ABinaryFileArrivesWholeEveryByteThatMustBeEscapedEscaped) {
  std::string content;
  for (int i = 0; i < 612; ++i) content += static_cast<char>((i * 7) % 256);
  std::string expected = content;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '\n' && (i == 0 || content[i - 1] != '\r')) expected[i] = '\r';
  }
  ASSERT_EQ(std::count(content.begin(), content.end(), '\0'), 3);
  UploadWhileConnected(content, 120000);
  EXPECT_FALSE(uploading_at_end);
  const std::string data = ChannelData();
  EXPECT_EQ(data.size(), content.size());
  EXPECT_EQ(data, expected);
  // On the line every SOH, DLE and ETB of the data went behind a DLE.
  FrameReader reader;
  size_t escaped = 0;
  reader.Feed(reinterpret_cast<const uint8_t*>(line->received.data()), line->received.size(),
              [&](uint8_t control, const std::string& body) {
                if (control != 0x20) return;
                for (size_t i = 0; i < body.size(); ++i) {
                  if (body[i] != '\x10') continue;
                  ASSERT_LT(i + 1, body.size());
                  const char quoted = body[++i];
                  EXPECT_TRUE(quoted == '\x01' || quoted == '\x10' || quoted == '\x17');
                  ++escaped;
                }
              });
  EXPECT_EQ(escaped, static_cast<size_t>(std::count(content.begin(), content.end(), '\x01') +
                                         std::count(content.begin(), content.end(), '\x10') +
                                         std::count(content.begin(), content.end(), '\x17')));
}

}  // namespace
