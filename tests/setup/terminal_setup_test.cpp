// Alt-S on a terminal screen runs the setup screens; the status box then shows what they changed.
#include "setup/screens.h"
#include "terminal/screen.h"
#include "tests/setup/setup_fixture.h"

namespace {

using TerminalSetupTest = SetupTest;

TEST_F(TerminalSetupTest, AltSOpensTheSetupScreensAndTheStatusBoxFollows) {
  std::string title;
  std::string hbaud_before, hbaud_after;
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] { hbaud_before = Cells(ScreenRows - 2, 13, 4); });
  Scan(0x1F);  // Alt-S
  Then([&] { title = Row(0); });
  Scan(ScanDown, 5);  // HBAUD
  Scan(ScanRight);
  Key(KeyEnter);
  Esc(4);
  Then([&] { hbaud_after = Cells(ScreenRows - 2, 13, 4); });
  Esc();  // leaves the terminal
  CurrentMode = ModePacket;
  TerminalScreen();
  EXPECT_NE(title.find("Packet Setup Screen"), std::string::npos) << title;
  EXPECT_EQ(hbaud_before, "300 ");
  EXPECT_EQ(hbaud_after, "1200");
  EXPECT_EQ(Sim("HB"), "1200");
}

}  // namespace
