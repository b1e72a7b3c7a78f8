// The whole start-up and shut-down against the simulated controller, on the headless platform.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/sim_line.h"
#include "tests/support/station_files.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"

namespace {

// Position of needle in haystack at or after from; fails the test when it is missing.
size_t Find(const std::string& haystack, const std::string& needle, size_t from) {
  size_t at = haystack.find(needle, from);
  EXPECT_NE(at, std::string::npos) << "missing " << needle;
  return at == std::string::npos ? from : at;
}

std::string Frame(const std::string& body) {
  return "\x01" + body + "\x17";
}

// A screen row as its code page 437 bytes, so columns are string positions.
std::string Row(int row) {
  std::string text;
  for (const VideoCell& cell : VideoPage().cells[row]) text += static_cast<char>(cell.ch);
  return text;
}

TEST(Startup, PowerOnControllerIsBroughtUpAndTakenDownInOrder) {
  HeadlessReset();
  TempDir dir;
  WriteStationFiles();
  HeadlessSetTime(636818700);  // 1990-03-07 14:05 UTC
  SimLine line(SimPowerOn);

  std::string box_row, second_row, box_footer, after_key_row, after_key_footer, menu_title;
  int top = 25 / 2;
  // Scripted actions run when the program next waits: the delays keep them for the moments the
  // box and then the menu wait for a key.
  HeadlessPushDelay(1000);
  HeadlessPushAction([&] {
    box_row = Row(top);
    box_footer = Row(top + 2);
    second_row = Row(top + 1);
  });
  HeadlessPushKeys("q");  // dismisses the box and nothing else
  HeadlessPushAction([&] {
    after_key_row = Row(top);
    after_key_footer = Row(top + 2);
  });
  // The main menu comes up on "PACKET Screen"; PgDn goes to "Exit Program".
  HeadlessPushDelay(120000);
  HeadlessPushAction([&] { menu_title = Row(8); });
  HeadlessPushScan(ScanPgDn);
  HeadlessPushKeys("\r");

  EXPECT_EQ(RunToExit(CommandLine{}), 0);

  EXPECT_NE(box_row.find("A Host Mode Program For The PK-232"), std::string::npos) << box_row;
  EXPECT_EQ(box_row.find("A Host Mode"), 20u + 2u) << box_row;  // interior column 2
  EXPECT_NE(second_row.find("Packet"), std::string::npos) << second_row;
  EXPECT_NE(box_footer.find(" Hit Any Key to Continue "), std::string::npos) << box_footer;
  EXPECT_NE(after_key_row.find("Initializing link"), std::string::npos) << after_key_row;
  EXPECT_EQ(after_key_row.find("Initializing link"), 20u + 11u);
  EXPECT_EQ(after_key_footer.find("Hit Any"), std::string::npos) << after_key_footer;
  EXPECT_NE(menu_title.find("Communications Menu"), std::string::npos) << menu_title;

  const std::string& sent = line.received;
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], '*');
  size_t at = Find(sent, "AW 8\r", 0);
  at = Find(sent, "PAR 0\r", at);
  at = Find(sent, "RESTART\r", at);
  at = Find(sent, "\x11\x18\x03HOST ON\r", at);
  at = Find(sent, Frame("OHPY"), at);
  at = Find(sent, Frame("ODA9003071405"), at);
  for (const char* body : {"OXWN", "OAIY", "OAA0", "OST$00", "OXN$00", "OXF$00", "OSO$00"}) {
    at = Find(sent, Frame(body), at);
  }
  at = Find(sent, Frame("O3RN"), at);  // the parameter download follows
  Find(sent, "\x01\x01OHON\x17", at);
  EXPECT_EQ(sent.find("HOST ON", sent.find("HOST ON") + 1), std::string::npos)
      << "HOST ON was sent twice";
}

TEST(Startup, GeometryFollowsTheRowCount) {
  ProgramConfig = ProgramSettings{};
  ScreenRows = 25;
  SetScreenGeometry();
  EXPECT_EQ(RxRows, 15);
  EXPECT_EQ(TxRows, 5);
  ScreenRows = 43;
  SetScreenGeometry();
  EXPECT_EQ(RxRows, 28);
  EXPECT_EQ(TxRows, 10);
}

}  // namespace
