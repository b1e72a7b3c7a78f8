// Bytes on their way between the terminal and the controller: frames that come during a command
// exchange are all shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

}  // namespace
