// The packet screen against the simulated PK-232: connecting to a station, the conversation in the
// receive window, the station and counters on the status box, and the disconnect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "terminal/screen.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "tests/terminal/sim_station_fixture.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

class SimulatedStationTest : public SimStationFixture {
 protected:
  // The receive window's rows as one text, trailing blanks of each row removed.
  static std::string ReceivedText() {
    std::string text;
    for (int row = 0; row < RxRows; ++row) {
      std::string r;
      for (int col = 0; col < 80; ++col) r += static_cast<char>(VideoPage().cells[row][col].ch);
      text += r.substr(0, r.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
  }
  static std::string Status(int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; ++c) {
      text += static_cast<char>(VideoPage().cells[ScreenRows - 3 + row][c + 1].ch);
    }
    return text;
  }
};

TEST_F(SimulatedStationTest, ConnectTalkAndDisconnect) {
  CaptureState.stream = std::tmpfile();
  ASSERT_NE(CaptureState.stream, nullptr);
  std::string connected, window, station, link_state, counters, answered, after_disconnect,
      station_after_disconnect;

  HeadlessPushScan(ScanF3);
  HeadlessPushKeys("W1AW\r");
  HeadlessPushDelay(6000);
  HeadlessPushAction([&] {
    connected = Captured();
    window = ReceivedText();
    station = Status(0, 20, 13);
    link_state = Status(1, 18, 4);
    counters = Status(1, 23, 9);
  });
  HeadlessPushKeys("what is new\r");
  HeadlessPushDelay(6000);
  HeadlessPushAction([&] { answered = Captured(); });
  HeadlessPushScan(ScanF4);  // disconnect
  HeadlessPushDelay(8000);
  HeadlessPushAction([&] {
    after_disconnect = Captured();
    station_after_disconnect = Status(0, 20, 13);
  });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  TerminalScreen();

  // The connect went out on channel 0 as typed; the link message and the greeting were shown.
  EXPECT_NE(line->received.find(std::string("\x01\x40"
                                            "COW1AW\x17")),
            std::string::npos);
  EXPECT_NE(connected.find("*** CONNECTED to W1AW"), std::string::npos) << connected;
  EXPECT_NE(connected.find("Channel 0:\r\nWelcome to the W1AW bulletin service"), std::string::npos)
      << connected;
  EXPECT_NE(window.find("Channel 0:"), std::string::npos) << window;
  EXPECT_EQ(station, "W1AW         ");
  EXPECT_NE(link_state, "S:01");
  EXPECT_EQ(counters, "U:00 R:00");

  // The typed line went out as one frame and the station answered it.
  EXPECT_NE(line->received.find(std::string("\x01\x20what is new\r\x17")), std::string::npos);
  EXPECT_GT(answered.size(), connected.size());
  EXPECT_NE(line->received.find(std::string("\x01\x4F"
                                            "DI\x17")),
            std::string::npos);
  EXPECT_NE(after_disconnect.find("*** DISCONNECTED"), std::string::npos) << after_disconnect;
  EXPECT_EQ(station_after_disconnect, "Disconnected ");
}

}  // namespace
