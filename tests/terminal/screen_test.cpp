// The split-screen terminal as the operator uses it: entering and leaving each mode, typing and
// when a line goes out, the quoted pair, the line's limit, backspace, clicks, the mailbox's ESC
// and the upload.
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/divider.h"
#include "tests/terminal/terminal_fixture.h"
#include "ui/video.h"

namespace {

using TerminalScreenTest = TerminalFixture;
using Bodies = std::vector<std::string>;

TEST_F(TerminalScreenTest, PacketScreenLayoutAndEntryCommands) {
  std::string divider, top_border, bottom_border, status0, status1;
  HeadlessPushAction([&] {
    divider = Divider();
    top_border = Cells(21, 20, 39);
    bottom_border = Cells(24, 16, 48);
    status0 = Status(0, 0, 72);
    status1 = Status(1, 0, 50);
  });
  Esc();
  const int windows_before = WinCount();
  RunScreen(ModePacket);

  EXPECT_EQ(divider.substr(0, 79), std::string(DividerNormal));
  EXPECT_EQ(divider.substr(35, 11), "ESC to Exit");
  EXPECT_EQ(top_border, " ALT-H:Help \xCD\xCD\xCD CTRL-PgUp:Clear Buffer ");
  EXPECT_EQ(bottom_border, " ALT-L:MiniLog \xCD\xCD\xCD PgUp:Scroll Back \xCD\xCD Home:Log ");
  EXPECT_EQ(status0.substr(0, 6), "Packet");
  EXPECT_EQ(status0.substr(12, 3), " HF");
  EXPECT_EQ(status0.substr(20, 13), "Disconnected ");
  EXPECT_EQ(status0.substr(37, 12), "Beacon:E 000");
  EXPECT_EQ(status0.substr(55, 7), "Mdm:OFF");
  EXPECT_EQ(status0.substr(63, 8), "Mail:OFF");
  EXPECT_EQ(status1.substr(0, 10), "CONVERSE  ");
  EXPECT_EQ(status1.substr(12, 4), "300 ");
  EXPECT_EQ(status1.substr(18, 19), "S:01 U:00 R:00 CH:0");
  EXPECT_EQ(status1.substr(43, 7), "       ");

  // PACKET sends nothing of its own on leaving; the windows are gone and frames are dropped.
  EXPECT_EQ(Commands(), (Bodies{"PA", "CEC", "CO"}));
  EXPECT_EQ(CommandsOn(0x40), (Bodies{"CO"}));
  EXPECT_EQ(WinCount(), windows_before);
  EXPECT_EQ(ReceiveWindow, nullptr);
}

TEST_F(TerminalScreenTest, FortyThreeLineScreenPlacesEveryPartByItsRows) {
  WinCloseAll();
  ASSERT_TRUE(ScreenInit(0x07, true));
  ScreenRows = 43;
  SetScreenGeometry();
  ASSERT_EQ(RxRows, 28);
  HeadlessSetTime(LocalTime(2024, 6, 15, 12, 0));
  std::string divider, top_border, mode_name;
  HeadlessPushAction([&] {
    divider = Cells(28, 35, 11);
    top_border = Cells(39, 21, 10);
    mode_name = Cells(40, 1, 6);
  });
  Keys("hi");
  AfterKeys([&] {
    EXPECT_EQ(Trimmed(29), "hi");
    EXPECT_EQ(Cells(42, 71, 8), "06/15/24");  // the date, on the bottom border
  });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(divider, "ESC to Exit");
  EXPECT_EQ(top_border, "ALT-H:Help");
  EXPECT_EQ(mode_name, "Packet");
}

struct LeaveCase {
  int mode;
  Bodies commands;
};

TEST_F(TerminalScreenTest, EachModeSwitchesTheControllerAndRadioModesReceiveOnLeaving) {
  const LeaveCase cases[] = {
      {ModeAmtor, {"AM", "OP", "AM"}},
      {ModeBaudot, {"BA", "RC", "OP", "RC"}},
      {ModeAscii, {"AS", "RC", "OP", "RC"}},
      {ModeMorse, {"MO", "RC", "OP", "RC"}},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.mode);
    frames.clear();
    Esc();
    RunScreen(c.mode);
    EXPECT_EQ(Commands(), c.commands);
  }
}

TEST_F(TerminalScreenTest, AmtorInListenStartsWithAL) {
  AmtorStandby = false;
  Esc();
  RunScreen(ModeAmtor);
  ASSERT_FALSE(Commands().empty());
  EXPECT_EQ(Commands().front(), "AL");
}

TEST_F(TerminalScreenTest, StatusBoxFieldsOfTheRadioModes) {
  HfValues[PlaceRXREV][0] = 'O';  // "ON "
  HfValues[PlaceRXREV][1] = 'N';
  HfValues[PlaceRXREV][2] = ' ';
  std::string row0, row1;
  HeadlessPushAction([&] {
    row0 = Status(0, 0, 50);
    row1 = Status(1, 0, 50);
  });
  Esc();
  RunScreen(ModeBaudot);
  EXPECT_EQ(row0.substr(0, 18), "BAUDOT  45  Baud  ");
  EXPECT_EQ(row0.substr(20, 11), "RX:Inverted");
  EXPECT_EQ(row0.substr(32, 12), "Wideshft:OFF");
  EXPECT_EQ(row1.substr(0, 4), "Recv");
  EXPECT_EQ(row1.substr(20, 11), "TX:Normal  ");

  HeadlessPushAction([&] {
    row0 = Status(0, 0, 50);
    row1 = Status(1, 0, 50);
  });
  Esc();
  RunScreen(ModeMorse);
  EXPECT_EQ(row0.substr(0, 18), "MORSE TX: 20 Wpm  ");
  EXPECT_EQ(row1.substr(0, 16), "Recv  RX:020 Wpm");
}

struct TypingCase {
  const char* name;
  int mode;
  std::string keys;
  Bodies sent;
};

TEST_F(TerminalScreenTest, WhenATypedLineIsSent) {
  const TypingCase cases[] = {
      // Radio modes send at every blank, control character, "?" and byte from 0x80.
      {"baudot word", ModeBaudot, "ABCD EFGH", {"ABCD "}},
      {"baudot question", ModeAscii, "AB?CD", {"AB?"}},
      {"morse enter", ModeMorse, "CQ\rDE", {"CQ\r"}},
      // PACKET sends on the SENDPAC character alone.
      {"packet no cr", ModePacket, "ABCD EFGH?", {}},
      {"packet cr", ModePacket, "ABCD EFGH\r", {"ABCD EFGH\r"}},
      // Ctrl-P CR is a quoted pair: stored, not sent, escaped inside the next frame.
      {"quoted cr", ModePacket, "A\x10\rB\r", {"A\x10\rB\r"}},
      {"quoted blank", ModeBaudot, "A\x10 B ", {"A\x10 B "}},
      // Backspace at the start of the line does nothing; later it takes back one byte.
      {"backspace", ModePacket, "\b\bAB\bC\r", {"AC\r"}},
      // Characters beyond ASCII (é, £ as code page 437 bytes without a scan code) are text: kept
      // in packet, and no reason to send in the radio modes.
      {"packet cp437",
       ModePacket,
       "caf\x82 \x9c"
       "5\r",
       {"caf\x82 \x9c"
        "5\r"}},
      {"baudot cp437", ModeBaudot, "CAF\x82 ", {"CAF\x82 "}},
      // A typed SOH or ETB (Ctrl-A, Ctrl-W) is data: it goes out behind a DLE, so the frame
      // neither ends early nor starts afresh at it.
      {"typed ETB",
       ModePacket,
       "abc\x17"
       "def\r",
       {"abc\x10\x17"
        "def\r"}},
      {"typed SOH and ETB", ModePacket, "\x01OHON\x17\r", {"\x10\x01OHON\x10\x17\r"}},
      {"quoted ETB is escaped once", ModePacket, "a\x10\x17\r", {"a\x10\x17\r"}},
      {"quoted DLE, then ETB", ModePacket, "a\x10\x10\x17\r", {"a\x10\x10\x10\x17\r"}},
      {"backspace takes back a typed ETB whole", ModePacket, "a\x17\bb\r", {"ab\r"}},
      {"radio modes send at a typed ETB", ModeBaudot, "AB\x17", {"AB\x10\x17"}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    Keys(c.keys);
    Esc();
    RunScreen(c.mode);
    EXPECT_EQ(DataBodies(), c.sent);
  }
}

TEST_F(TerminalScreenTest, DataGoesOutOnTheCurrentChannel) {
  CurrentChannel = 3;
  Keys("hi\r");
  Esc();
  RunScreen(ModePacket);
  const std::vector<SentFrame> data = DataFrames();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].control, 0x23);
  EXPECT_EQ(CommandsOn(0x43), (Bodies{"CO"}));
}

TEST_F(TerminalScreenTest, TheHundredTwentySeventhByteSendsAtOnce) {
  Keys(std::string(126, 'x'));
  AfterKeys([&] { EXPECT_TRUE(DataFrames().empty()); });
  Keys("yz");
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(DataBodies(), (Bodies{std::string(126, 'x') + "y"}));
}

TEST_F(TerminalScreenTest, EchoInTheTransmitWindow) {
  std::string row0, row1;
  Keys("AB\rC\bD");
  AfterKeys([&] {
    row0 = Trimmed(RxRows + 1);
    row1 = Trimmed(RxRows + 2);
  });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(row0, "AB");
  EXPECT_EQ(row1, "D");
}

// A run of Ctrl-P keys is a chain of quoted pairs that never sends by itself; the line must not
// run past its buffer, and a DLE left without its partner must not escape the frame's ETB.
// So must a run of typed ETB bytes, each of which goes out behind a DLE.
TEST_F(TerminalScreenTest, ChainOfQuotesStaysInsideTheLine) {
  for (char key : {'\x10', '\x17'}) {
    frames.clear();
    Keys(std::string(200, key));
    Esc();
    RunScreen(ModePacket);
    const Bodies sent = DataBodies();
    ASSERT_FALSE(sent.empty()) << int{key};
    for (const std::string& body : sent) {
      EXPECT_LE(body.size(), static_cast<size_t>(TransmitLineSize - 3)) << int{key};
      EXPECT_EQ(body.size() % 2, 0u) << int{key} << ": a frame ends inside a quoted pair";
      for (size_t i = 0; i < body.size(); i += 2) EXPECT_EQ(body[i], '\x10') << int{key};
    }
  }
}

TEST_F(TerminalScreenTest, EscWithTheMailboxOpenSaysByeAndStays) {
  MailboxOpen = true;
  std::string divider_after_bye;
  Esc();
  AfterKeys([&] { divider_after_bye = Divider(); });
  Keys("x");
  Esc();
  RunScreen(ModePacket);
  EXPECT_FALSE(MailboxOpen);
  EXPECT_EQ(divider_after_bye.substr(0, 79), std::string(DividerNormal));
  EXPECT_EQ(Count("B1"), 1);
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A refused mode command closes the screen at once, after the WAIT text and the drain; a mailbox
// still open is left with "B1".
TEST_F(TerminalScreenTest, RefusedModeCommandClosesTheScreen) {
  errors["PA"] = 18;
  MailboxOpen = true;
  std::string divider_at_bye;
  std::string error_box;
  on_command = [&](const SentFrame& f) {
    if (f.body == "B1") divider_at_bye = Divider();
  };
  HeadlessPushAction([&] { error_box = HeadlessScreenText(); });
  Keys("x");  // dismisses the error box
  const int windows_before = WinCount();
  RunScreen(ModePacket);
  EXPECT_NE(error_box.find("Not in this Mode"), std::string::npos);
  EXPECT_EQ(Commands(), (Bodies{"PA", "B1"}));
  EXPECT_EQ(divider_at_bye.substr(34, 14), "\xCD\xCD\xCD\xCD WAIT \xCD\xCD\xCD\xCD");
  EXPECT_FALSE(MailboxOpen);
  EXPECT_EQ(WinCount(), windows_before);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace

namespace {

using TerminalSendNowTest = TerminalFixture;
using Bodies = std::vector<std::string>;

TEST_F(TerminalSendNowTest, MacroGoesOutWithTheTypedTextAtOnce) {
  std::strcpy(MacroTable[2], "RYRY RYRY");
  Keys("ab");
  Scan(0x7A);  // Alt-3
  AfterKeys([&] { EXPECT_EQ(DataBodies(), (Bodies{"abRYRY RYRY"})); });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(DataBodies(), (Bodies{"abRYRY RYRY"}));
}

// A macro whose line was still waiting when the screen was left is dropped with the line; the
// next visit does not send its first typed byte on its own.
TEST_F(TerminalSendNowTest, LineLeftUnsentDoesNotCarryOverToTheNextVisit) {
  std::strcpy(MacroTable[0], "X");
  Scan(0x78);
  Esc();
  RunScreen(ModePacket);
  EXPECT_TRUE(DataFrames().empty());
  Keys("ab\r");
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(DataBodies(), (Bodies{"ab\r"}));
}

TEST_F(TerminalSendNowTest, AmtorChangeoverSendsTheLineWithPlusQuestion) {
  Keys("AB");
  Scan(ScanEnd);
  Esc();
  RunScreen(ModeAmtor);
  EXPECT_EQ(DataBodies(), (Bodies{"AB+?"}));
}

TEST_F(TerminalSendNowTest, MacroAfterAFullLineIsCutAndTheFrameStaysWhole) {
  std::memset(MacroTable[0], 'm', 60);
  MacroTable[0][60] = '\0';
  Keys(std::string(120, 'x'));
  Scan(0x78);
  HeadlessPushDelay(2000);
  Esc();
  RunScreen(ModePacket);
  const Bodies sent = DataBodies();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::string(120, 'x') + std::string(TransmitAppendLimit - 2 - 120, 'm'));
}

TEST_F(TerminalSendNowTest, PollsStopWhileTheMailboxIsOpen) {
  int polls_before = 0;
  int polls_open = 0;
  HeadlessPushDelay(3000);
  HeadlessPushAction([&] { polls_before = Count("GG"); });
  Scan(ScanF2);  // opens the mailbox
  HeadlessPushDelay(1);
  HeadlessPushAction([&] { polls_open = Count("GG") + Count("CO"); });
  HeadlessPushDelay(3000);
  HeadlessPushAction([&] { polls_open = Count("GG") + Count("CO") - polls_open; });
  Esc();  // Bye
  Esc();
  RunScreen(ModePacket);
  EXPECT_GE(polls_before, 3);
  EXPECT_EQ(polls_open, 0);
  EXPECT_EQ(Count("B1"), 1);
}

// Choosing another mode while the mailbox is open closes the mailbox first, so the new mode's
// screen polls and refreshes as always.
TEST_F(TerminalSendNowTest, ChoosingAnotherModeClosesTheMailboxAndPollingGoesOn) {
  int polls_after = 0;
  bool open_after = true;
  Scan(ScanF2);  // opens the mailbox
  HeadlessPushDelay(1);
  Scan(0x2C);  // Alt-Z, Choose a Mode
  HeadlessPushScan(ScanDown);
  Keys("\r");  // AMTOR
  HeadlessPushDelay(1);
  HeadlessPushAction([&] {
    open_after = MailboxOpen;
    polls_after = Count("GG");
  });
  HeadlessPushDelay(3000);
  HeadlessPushAction([&] { polls_after = Count("GG") - polls_after; });
  Esc();
  RunScreen(ModePacket);
  EXPECT_FALSE(open_after);
  EXPECT_EQ(Count("B1"), 1);
  EXPECT_GE(polls_after, 5);
}

// A frame that arrives while a line is being typed leaves the cursor where the operator types.
TEST_F(TerminalSendNowTest, CursorStaysInTheTransmitWindowWhenAFrameArrives) {
  int row = -1, col = -1;
  Keys("abc");
  AfterKeys([&] { for_polls.push_back(SentFrame{'0', "a station calls\r\n"}); });
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] { VidGetCursor(&row, &col); });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(row, RxRows + 1);
  EXPECT_EQ(col, 3);
}

TEST_F(TerminalSendNowTest, MailboxMessageEndedWithCtrlZBringsBackTheMailboxDivider) {
  MailboxOpen = true;
  std::string divider;
  HeadlessPushAction([] { DividerWrite(DividerSend); });
  Keys("bye now\r\x1a\r");
  AfterKeys([&] { divider = Divider(); });
  Esc();
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(divider.substr(0, 79), std::string(DividerMailbox));
  EXPECT_EQ(DataBodies(), (Bodies{"bye now\r", "\x1a\r"}));
}

// The status refresh and the poll come once the interval is over and the link has settled: 150 ms
// more on a quiet line, at once when a frame comes in meanwhile (and the frame is shown).
TEST_F(TerminalSendNowTest, PollsComeAfterTheIntervalAndTheSettlingAndAFrameEndsTheSettling) {
  std::vector<uint32_t> refresh_at;  // the channel status query of each refresh
  on_command = [&](const SentFrame& frame) {
    if (frame.body == "CO") refresh_at.push_back(PcMillis());
  };
  bool frame_sent = false;
  on_tick = [&](uint32_t now_ms) {
    if (refresh_at.size() == 4 && !frame_sent && now_ms == refresh_at.back() + 350) {
      SendFrame('0', "in between\r\n");
      frame_sent = true;
    }
  };
  std::string row0, row1;
  HeadlessPushDelay(4000);
  HeadlessPushAction([&] {
    row0 = Trimmed(0);
    row1 = Trimmed(1);
  });
  Esc();
  RunScreen(ModePacket);
  ASSERT_TRUE(frame_sent);
  ASSERT_GE(refresh_at.size(), 8u);
  for (size_t i = 1; i < refresh_at.size(); ++i) {
    const uint32_t gap = refresh_at[i] - refresh_at[i - 1];
    const uint32_t want = i == 4 ? 350 : 451;
    EXPECT_GE(gap, want) << "refresh " << i;
    EXPECT_LE(gap, want + 4) << "refresh " << i;
  }
  EXPECT_EQ(row0, "Channel 0:");
  EXPECT_EQ(row1, "in between");
}

TEST_F(TerminalSendNowTest, ReceivedTextIsShownAndCapturedWhileTheScreenWaits) {
  CaptureState.stream = std::tmpfile();
  ASSERT_NE(CaptureState.stream, nullptr);
  for_polls.push_back(SentFrame{'0', "hello there\r\n"});
  for_polls.push_back(SentFrame{'/', "echoed\r\n"});
  std::string row0, row1, row2, label;
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] {
    row0 = Trimmed(0);
    row1 = Trimmed(1);
    row2 = Trimmed(2);
    label = Status(1, 52, 7);
    CaptureState.hold = true;
    for_polls.push_back(SentFrame{'0', "held\r\n"});
  });
  HeadlessPushDelay(2000);
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(row0, "Channel 0:");
  EXPECT_EQ(row1, "hello there");
  EXPECT_EQ(row2, "echoed");
  EXPECT_EQ(label, "CAPTURE");
  std::rewind(CaptureState.stream);
  char captured[128] = {};
  const size_t n = std::fread(captured, 1, sizeof captured - 1, CaptureState.stream);
  EXPECT_EQ(std::string(captured, n), "Channel 0:\r\nhello there\r\nechoed\r\n");
}

}  // namespace
