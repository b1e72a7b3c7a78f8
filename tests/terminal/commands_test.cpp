// The terminal commands by key and mode: channels, converse, the parameter steps, the prompts,
// Stations Heard, the macros and the AMTOR changeover, the menus, Choose a Mode, the mailbox key
// and the clears.
#include "terminal/commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/divider.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;

// Runs the dispatcher directly, without the screen's own key loop, so each test owns the transmit
// line, its length and the cursor. The frames a key causes, the status cells and the shared
// globals are then compared with what is expected.
class CommandTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    // The receive window fills the top RxRows rows and the divider the row below, so the first
    // transmit row is RxRows + 1, which later tests read.
    ReceiveWindow = WinOpen(0, 0, RxRows, 80, 0, Colour(SlotRxText), Colour(SlotRxText));
    OpenStatusBox();
    DividerWindow = WinOpen(RxRows, 0, 1, 80, 0, Colour(SlotTxText), Colour(SlotTxText));
    line[0] = SOH;
  }
  // One key through the dispatcher, with the test's own transmit line.
  int Command(uint8_t scan) { return TerminalCommand(scan, &row, &col, &length, line); }
  // The text waiting to be sent, without the two bytes ahead of it, the first of which is SOH. The
  // length must be at least 2, since a negative difference would turn into a huge size_t.
  std::string Line() const {
    return std::string(reinterpret_cast<const char*>(line) + 2, static_cast<size_t>(length - 2));
  }

  // The dispatcher gets pointers to these four, so what one key changes is still there for the
  // next key in the same test.
  uint8_t line[TransmitLineSize] = {};
  int length = TransmitFirstData;
  int row = 0;
  int col = 0;
};

// The channel before the key and the one expected after it; outside packet mode the two are equal.
struct ChannelCase {
  int mode;
  int start;
  uint8_t scan;
  int end;
};

// The channels form a ring of 0 to 9: Up from 9 gives 0 and Down from 0 gives 9. In the other
// modes the same keys must neither move the channel nor send anything.
TEST_F(CommandTest, UpAndDownStepThroughTheTenChannelsInPacketOnly) {
  const ChannelCase cases[] = {
      {ModePacket, 9, ScanUp, 0},   {ModePacket, 0, ScanDown, 9}, {ModePacket, 4, ScanUp, 5},
      {ModePacket, 4, ScanDown, 3}, {ModeAmtor, 9, ScanUp, 9},    {ModeBaudot, 0, ScanDown, 0},
      {ModeAscii, 5, ScanUp, 5},    {ModeMorse, 5, ScanDown, 5},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.start);
    frames.clear();
    CurrentMode = c.mode;
    CurrentChannel = c.start;
    EXPECT_EQ(Command(c.scan), 0);
    EXPECT_EQ(CurrentChannel, c.end);
    if (c.mode == ModePacket) {
      EXPECT_EQ(Status(1, 36, 1), std::string(1, static_cast<char>('0' + c.end)));
      // The control byte carries the channel as 0x40 plus its number, so stepping up from 4 must
      // ask "CO" with 0x45, on the new channel and not the old one.
      EXPECT_EQ(CommandsOn(static_cast<uint8_t>(0x40 + c.end)), (Bodies{"CO"}));
      EXPECT_EQ(Status(0, 20, 13), "Disconnected ");
    } else {
      EXPECT_TRUE(frames.empty());
    }
  }
}

TEST_F(CommandTest, NewChannelShowsItsOwnStation) {
  // Pads or cuts the call to exactly 13 characters, the width of the status field compared below.
  std::snprintf(ChannelState[2].station, sizeof ChannelState[2].station, "%-13.13s", "K1ABC");
  // The five escapes are the digits "31000", which come ahead of the call in the reply.
  replies["CO"] = std::string("\x33\x31\x30\x30\x30", 5) + "K1ABC";
  CurrentChannel = 1;
  Command(ScanUp);
  EXPECT_EQ(Status(0, 20, 13), "K1ABC        ");
}

// Each channel has its own flag: 0 is transparent and sends CET, 1 is converse and sends CEC. The
// neighbours 1 and 3 are checked so that a change to the wrong entry shows up.
TEST_F(CommandTest, F7TogglesConverseOfTheCurrentChannelOnly) {
  CurrentChannel = 2;
  EXPECT_EQ(Command(ScanF7), 0);
  EXPECT_EQ(Status(1, 0, 11), "TRANSPARENT");
  EXPECT_EQ(ConverseFlags[2], 0);
  EXPECT_EQ(ConverseFlags[1], 1);
  EXPECT_EQ(ConverseFlags[3], 1);
  errors["CE"] = 1;  // a refusal keeps the new flag
  QuietErrors = true;
  Command(ScanF7);
  EXPECT_EQ(Status(1, 0, 11), "CONVERSE   ");
  EXPECT_EQ(ConverseFlags[2], 1);
  EXPECT_EQ(Commands(), (Bodies{"CET", "CEC"}));
}

// The choice between CYY and CYN comes from conperm_shown. The test sets that flag by hand between
// the presses, so the second press sends the opposite command.
TEST_F(CommandTest, F8TogglesConpermByWhatTheStatusShows) {
  Command(ScanF8);
  ChannelState[0].conperm_shown = true;
  Command(ScanF8);
  EXPECT_EQ(Commands(), (Bodies{"CYY", "CYN"}));
}

// One key in one mode and the single command it must send; the table of keys without a command
// leaves the string empty.
struct FixedCase {
  int mode;
  uint8_t scan;
  std::string sent;
};

// The same scan code means different things by mode: F5 is ID in packet but LO in AMTOR and Morse.
// Clearing the frames for each row makes the comparison exact, so an extra command fails too.
TEST_F(CommandTest, FixedCommandsByKeyAndMode) {
  const FixedCase cases[] = {
      {ModePacket, ScanF4, "DI"}, {ModePacket, ScanF5, "ID"}, {ModeAmtor, ScanF3, "FE"},
      {ModeAmtor, ScanF5, "LO"},  {ModeAmtor, 0x58, "NX"},    {ModeAmtor, ScanF7, "TC"},
      {ModeAmtor, ScanF9, "AG"},  {ModeBaudot, ScanF3, "XM"}, {ModeAscii, ScanF4, "RC"},
      {ModeMorse, ScanF5, "LO"},  {ModeMorse, ScanF7, "TC"},  {ModeBaudot, 0x58, "NX"},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.sent);
    frames.clear();
    CurrentMode = c.mode;
    EXPECT_EQ(Command(c.scan), 0);
    EXPECT_EQ(Commands(), (Bodies{c.sent}));
  }
}

TEST_F(CommandTest, KeysWithoutACommandDoNothing) {
  const FixedCase cases[] = {
      {ModePacket, 0x30, ""},  // Alt-B belongs to the dumb terminal
      {ModeAmtor, 0x30, ""},  {ModeBaudot, ScanF8, ""}, {ModeMorse, ScanF6, ""},
      {ModeAmtor, 0x6C, ""},  {ModeAscii, ScanEnd, ""}, {ModeMorse, 0x58, ""},
      {ModeAmtor, 0x15, ""},  // Alt-Y runs the transfer program on the packet screen only
  };
  for (const FixedCase& c : cases) {
    // The scan code is widened to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scan " << int{c.scan});
    CurrentMode = c.mode;
    const std::string before = HeadlessScreenText();
    EXPECT_EQ(Command(c.scan), 0);
    EXPECT_EQ(HeadlessScreenText(), before);
    EXPECT_EQ(length, TransmitFirstData);
  }
  // The loop does not clear the frames, so this one check covers every row.
  EXPECT_TRUE(frames.empty());
}

// The row and column are those of the status field as Status counts them, and the length of the
// shown text sets how many cells are compared.
struct StepCase {
  int mode;
  uint8_t scan;
  std::string sent;
  int row, col;
  std::string shown;
};

// Values are not reset between rows, so each row steps a different parameter and does not depend
// on the ones before it. Some values travel with their padding, as in "RB50 ", and a beacon step
// sends both the letter and the interval.
TEST_F(CommandTest, ParameterStepsSendAndRewriteTheirField) {
  const StepCase cases[] = {
      {ModePacket, ScanF9, "HB1200", 1, 12, "1200"}, {ModePacket, ScanF10, "VHY", 0, 12, "VHF"},
      {ModePacket, ScanF6, "MmY", 0, 59, "ON "},     {ModePacket, 0x59, "MVY", 0, 68, "ON "},
      {ModePacket, 0x58, "BEA 000", 0, 44, "A"},     {ModeBaudot, ScanF2, "RB50 ", 0, 8, "50 "},
      {ModeAscii, ScanF2, "AB150", 0, 8, "150"},     {ModeAmtor, ScanF6, "RXY", 0, 23, "Inverted"},
      {ModeBaudot, 0x59, "TXY", 1, 23, "Inverted"},  {ModeAscii, ScanF10, "WIY", 0, 41, "ON "},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.sent);
    frames.clear();
    CurrentMode = c.mode;
    Command(c.scan);
    EXPECT_EQ(Commands(), (Bodies{c.sent}));
    EXPECT_EQ(Status(c.row, c.col, static_cast<int>(c.shown.size())), c.shown);
  }
}

// A refused step is not rolled back, neither in the table nor on the screen. The typed Morse speed
// behaves the other way and returns to the old value.
TEST_F(CommandTest, SteppedValueStaysWhenTheControllerRefusesIt) {
  errors["HB"] = 5;
  QuietErrors = true;
  Command(ScanF9);
  EXPECT_STREQ(PacketValues[PlaceHBAUD], "1200");
  EXPECT_EQ(Status(1, 12, 4), "1200");
}

// The keys are queued before the command runs and answer its prompt; an empty list of frames means
// that Escape must send nothing.
struct PromptCase {
  const char* name;
  int mode;
  uint8_t scan;
  std::string keys;
  Bodies sent;
};

// The order of the rows matters, because CallSignText carries over. W1AW replaces OLD, and the
// next row's bare Enter sends W1AW again; ABCD typed for the ARQ call is likewise what the SELFEC
// prompt offers.
TEST_F(CommandTest, PromptedCallsAreSentAsTypedOnTheChannel) {
  std::strcpy(CallSignText, "OLD");
  CurrentChannel = 4;
  const PromptCase cases[] = {
      {"connect", ModePacket, ScanF3, "W1AW\r", {"COW1AW"}},
      {"connect again", ModePacket, ScanF3, "\r", {"COW1AW"}},
      {"connect escape", ModePacket, ScanF3, "K2\x1b", {}},
      {"arq call", ModeAmtor, ScanF2, "ABCD\r", {"ACABCD"}},
      {"selfec call", ModeAmtor, ScanF4, "\r", {"SEABCD"}},
      {"selfec escape", ModeAmtor, ScanF4, "\x1b", {}},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    CurrentMode = c.mode;
    Keys(c.keys);
    Command(c.scan);
    // Channel 4 gives the control byte 0x44, and it applies to the AMTOR calls as well.
    EXPECT_EQ(CommandsOn(0x44), c.sent);
    // A key left in the queue would mean the prompt closed too early, and it would then answer the
    // next row's prompt.
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

struct MorseCase {
  const char* name;
  std::string keys;
  std::string sent;
};

// Each row starts from the speed the row before it left: 05 is replaced by 99, and the last three
// rows keep 99. A single digit gets a leading zero, so 5 is sent as MP05.
TEST_F(CommandTest, MorseSpeedPromptAcceptsFourToOneHundred) {
  CurrentMode = ModeMorse;
  const MorseCase cases[] = {
      {"three asks again", "3\r5\r", "MP05"},
      {"five", "5\r", "MP05"},
      {"two digits fill the entry, a third is refused", "990\r", "MP99"},
      {"escape sends the current speed", "\x1b", "MP99"},
      {"empty sends the current speed", "\r", "MP99"},
      {"escape after a refused entry", "2\r\x1b", "MP99"},
  };
  for (const MorseCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    Keys(c.keys);
    Command(ScanF2);
    EXPECT_EQ(CommandsOn(0x40), (Bodies{c.sent}));
    // Dropping the two letters of the command leaves the value, so "MP05" must be stored and shown
    // as "05".
    EXPECT_STREQ(HfValues[PlaceMSPEED], c.sent.substr(2).c_str());
    EXPECT_EQ(Status(0, 10, 2), c.sent.substr(2));
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

// A speed below 4 is asked for again, and the field then shows the speed that Enter keeps.
TEST_F(CommandTest, MorseSpeedAskedAgainShowsWhatEnterKeeps) {
  CurrentMode = ModeMorse;
  std::string field;
  Keys("3\r");
  // The snapshot sits in the queue between the refused entry and the final Enter, so it is taken
  // while the prompt is asking again.
  HeadlessPushAction([&] { field = HeadlessScreenText(); });
  Keys("\r");
  Command(ScanF2);
  EXPECT_NE(field.find(" Enter Speed for Morse "), std::string::npos);
  // A 3 left over the first digit of the old 20 would read 30. The whole screen is searched, so
  // nothing else drawn on it may contain 30.
  EXPECT_EQ(field.find("30"), std::string::npos);
  EXPECT_NE(field.find("20"), std::string::npos);
  EXPECT_EQ(CommandsOn(0x40), (Bodies{"MP20"}));
  EXPECT_EQ(HeadlessPending(), 0u);
}

// The stored value and the status field go back to 20, while MorseSpeedText keeps the 30 that was
// typed.
TEST_F(CommandTest, RefusedMorseSpeedKeepsTheOldValueAfterTwoBoxes) {
  CurrentMode = ModeMorse;
  errors["MP"] = 5;
  std::string second_box;
  Keys("30\r\r");  // the second Enter closes the " Error " box
  HeadlessPushAction([&] { second_box = HeadlessScreenText(); });
  Keys("x");
  Command(ScanF2);
  EXPECT_NE(second_box.find("MSPEED"), std::string::npos);
  EXPECT_STREQ(HfValues[PlaceMSPEED], "20");
  EXPECT_STREQ(MorseSpeedText, "30");
  EXPECT_EQ(Status(0, 10, 2), "20");
  EXPECT_EQ(HeadlessPending(), 0u);
}

// The interval is padded to three digits, so 30 becomes 030 in the table, on the screen and in the
// frame. The letter E ahead of it is the beacon mode, which this key leaves alone.
TEST_F(CommandTest, BeaconIntervalIsEditedAndSentWithItsMode) {
  Keys("30\r");
  Command(0x6C);
  EXPECT_EQ(Commands(), (Bodies{"BEE 030"}));
  EXPECT_STREQ(PacketValues[PlaceBeaconInterval], "030");
  EXPECT_EQ(Status(0, 46, 3), "030");
}

// Adds a scripted list of stations, so that the number of requests and the way the list ends can
// be checked.
class StationsHeardTest : public CommandTest {
 protected:
  // The list holds count stations; the reply to MH n past the end is empty.
  void HeardList(int count) {
    // The hook rewrites the one "MH" reply at each request, before the reply goes out. "MH&" is
    // let through untouched because stoi would throw on it.
    on_command = [this, count](const SentFrame& f) {
      if (f.body.rfind("MH", 0) != 0 || f.body == "MH&") return;
      const int n = std::stoi(f.body.substr(2));
      // A station's number is also the last digit of its time, so row 2 reads "STN2 12/22 13:02".
      // Past the end the answer is a single NUL byte.
      replies["MH"] = n < count ? "STN" + std::to_string(n) + " 12/22 13:0" + std::to_string(n % 10)
                                : std::string(1, '\0');
    };
  }
};

// Three stations take four requests, as the empty answer to MH3 is what ends the list. The
// requests run between a change to HB110 and the return to the value HBAUD had.
TEST_F(StationsHeardTest, ListStopsAtTheFirstEmptyAnswerAndEnterKeepsIt) {
  HeardList(3);
  std::string page, first_row;
  HeadlessPushAction([&] {
    page = HeadlessScreenText();
    first_row = Cells(1, 20, 19);
  });
  Keys("\r");
  Command(ScanEnd);
  EXPECT_EQ(Commands(), (Bodies{"HB110", "MH0", "MH1", "MH2", "MH3", "HB300 "}));
  EXPECT_NE(page.find(" Stations Heard "), std::string::npos);
  EXPECT_NE(page.find(" <RET> to exit -- ESC to clear "), std::string::npos);
  // The entry is 16 characters long, so the last three of the 19 cells must be blank.
  EXPECT_EQ(first_row, "STN0 12/22 13:00   ");
  EXPECT_NE(page.find("STN2 12/22 13:02"), std::string::npos);
}

// With 30 stations no answer is empty, so the limit has to stop the list: MH0 to MH17 are 18
// requests, with HB110 ahead of them and MH& and HB300 after.
TEST_F(StationsHeardTest, ListNeverAsksBeyondSeventeenAndEscapeClearsIt) {
  HeardList(30);
  Keys("\x1b");
  Command(ScanEnd);
  const Bodies sent = Commands();
  // An ASSERT, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(sent.size(), 1u + 18u + 2u);
  EXPECT_EQ(sent[18], "MH17");
  EXPECT_EQ(sent[19], "MH&");
  EXPECT_EQ(sent[20], "HB300 ");
}

TEST_F(StationsHeardTest, FooterClicksAnswerLikeTheKeys) {
  HeardList(0);
  // The column comes before the row here, the reverse of TerminalClick.
  HeadlessMouseClick(1, 30, 20);  // "<RET> to exit"
  Command(ScanEnd);
  HeadlessMouseClick(1, 10, 10);  // outside the footer: nothing
  HeadlessMouseClick(1, 45, 20);  // "ESC to clear"
  Command(ScanEnd);
  EXPECT_EQ(Commands(), (Bodies{"HB110", "MH0", "HB300 ", "HB110", "MH0", "MH&", "HB300 "}));
}

// The scan codes run on from 0x78 for the first entry, so 0x7A is index 2 and 0x81 is index 9.
TEST_F(CommandTest, MacroIsAppendedShownAndMarkedForSending) {
  std::strcpy(MacroTable[2], "de W1AW");
  length = TransmitFirstData;
  line[length++] = 'a';
  SendNow = false;
  EXPECT_EQ(Command(0x7A), 0);  // Alt-3
  EXPECT_EQ(Line(), "ade W1AW");
  EXPECT_TRUE(SendNow);
  // The "a" was put straight into the line and not drawn, so the window shows the macro's text
  // alone.
  EXPECT_EQ(Trimmed(RxRows + 1), "de W1AW");
  std::strcpy(MacroTable[9], "K");
  Command(0x81);  // Alt-0: the tenth entry
  EXPECT_EQ(Line(), "ade W1AWK");
}

// With 10 bytes free, a macro of 60 characters adds just its first 10 and the line ends exactly at
// the limit.
TEST_F(CommandTest, MacroThatDoesNotFitIsCutToWhatFits) {
  std::memset(MacroTable[0], 'm', 60);
  MacroTable[0][60] = '\0';
  length = TransmitAppendLimit - 10;
  Command(0x78);
  EXPECT_EQ(length, TransmitAppendLimit);
  // A quoted pair is never split at the cut.
  std::memset(MacroTable[1], '\x10', 60);
  MacroTable[1][60] = '\0';
  length = TransmitAppendLimit - 3;
  Command(0x79);
  // Three bytes were free: one DLE pair takes two, and the next pair does not fit in the last one,
  // so that byte stays unused.
  EXPECT_EQ(length, TransmitAppendLimit - 1);
}

// This key returns 1 where the others here return 0. It puts "+?" in the line and sets SendNow but
// sends no frame itself; that is left to the caller.
TEST_F(CommandTest, AmtorChangeoverAppendsAndAsksForSending) {
  CurrentMode = ModeAmtor;
  EXPECT_EQ(Command(ScanEnd), 1);
  EXPECT_EQ(Line(), "+?");
  EXPECT_TRUE(SendNow);
  EXPECT_EQ(Trimmed(RxRows + 1), "+?");
  EXPECT_TRUE(frames.empty());
}

// Each change is followed by OP, so the state is asked for after the controller has been told to
// listen (AL) or stand by (AM).
TEST_F(CommandTest, AmtorStandbyAndListenSetTheFlagAndAskForTheState) {
  CurrentMode = ModeAmtor;
  Command(ScanF10);
  EXPECT_FALSE(AmtorStandby);
  Command(ScanF8);
  EXPECT_TRUE(AmtorStandby);
  EXPECT_EQ(Commands(), (Bodies{"AL", "OP", "AM", "OP"}));
}

TEST_F(CommandTest, ClearsEmptyTheirWindowAndMoveTheSavedCursor) {
  WinGoto(ReceiveWindow, 0, 0);
  WinPuts(ReceiveWindow, "received\r\nmore");
  WinGoto(TransmitWindow, 0, 0);
  WinPuts(TransmitWindow, "typed");
  Command(0x2E);  // Alt-C
  EXPECT_EQ(Trimmed(0), "");
  EXPECT_EQ(Trimmed(1), "");
  EXPECT_EQ(Trimmed(RxRows + 1), "typed");
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
  // Moves the cursor away from the origin first, so that the reset by Alt-T can be seen. The row
  // it gives counts from the top of the screen, not of the transmit window.
  row = col = 9;
  Command(0x14);  // Alt-T
  EXPECT_EQ(Trimmed(RxRows + 1), "");
  EXPECT_EQ(row, RxRows + 1);
  EXPECT_EQ(col, 0);
}

// Once MailboxOpen is set, F2 goes to the mail menu, which the queued Downs and Enter answer. That
// is why M1 appears just once for two presses.
TEST_F(CommandTest, F2OpensTheMailboxAndASecondF2DoesNotAskAgain) {
  Command(ScanF2);
  EXPECT_TRUE(MailboxOpen);
  EXPECT_EQ(Divider().substr(0, 79), std::string(DividerMailbox));
  for (int i = 0; i < 5; ++i) Scan(ScanDown);
  Keys("\r");  // the mail menu's Back
  Command(ScanF2);
  EXPECT_EQ(Commands(), (Bodies{"M1"}));
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(CommandTest, RefusedMailboxStaysClosed) {
  errors["M1"] = 7;
  Keys("x");
  Command(ScanF2);
  EXPECT_FALSE(MailboxOpen);
  EXPECT_EQ(Divider()[6], ' ');  // the divider line was not written
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(CommandTest, CaptureKeysActOnAnOpenCapture) {
  Command(ScanAltF1);  // no capture: nothing
  EXPECT_EQ(Status(1, 52, 7), "       ");
  // A temporary file gives the keys a real open stream to act on, and it disappears once closed.
  CaptureState.stream = std::tmpfile();
  ASSERT_NE(CaptureState.stream, nullptr);
  Command(ScanAltF1);
  EXPECT_EQ(Status(1, 52, 7), "HOLD   ");
  Command(ScanAltF1);
  EXPECT_EQ(Status(1, 52, 7), "CAPTURE");
  // Puts the capture on hold again, so that F1 has both a stream to close and a hold flag to
  // clear.
  Command(ScanAltF1);
  Command(ScanF1);  // closes the held capture and clears hold
  EXPECT_EQ(CaptureState.stream, nullptr);
  EXPECT_FALSE(CaptureState.hold);
  EXPECT_EQ(Status(1, 52, 7), "       ");
}

// The count of Down presses starts at the top entry, so 4 picks the fifth; the scan code is the
// one the menu must return.
struct MenuCase {
  int mode;
  int downs;
  uint8_t scan;
};

TEST_F(CommandTest, MenuEntriesAreTheKeysOfTheirCommands) {
  const MenuCase cases[] = {
      {ModePacket, 4, ScanF3}, {ModePacket, 13, ScanEnd},   {ModeAmtor, 4, ScanF2},
      {ModeAmtor, 10, ScanF9}, {ModeBaudot, 6, ScanF7},     {ModeAscii, 8, 0x14},
      {ModeMorse, 4, ScanF5},  {MenuModeTerminal, 6, 0x30},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " item " << c.downs);
    // MenuModeTerminal names a menu and not a controller mode, so it is kept out of CurrentMode.
    if (c.mode != MenuModeTerminal) CurrentMode = c.mode;
    for (int i = 0; i < c.downs; ++i) Scan(ScanDown);
    Keys("\r");
    // A mode's menu runs the chosen command before it returns the key, so a prompt or list that
    // the command opens needs its own answer in the queue.
    if (c.scan == ScanF3 || c.scan == ScanF2) Keys("\x1b");  // the prompt that follows
    if (c.scan == ScanEnd) Keys("\r");                       // the list that follows
    EXPECT_EQ(ModeMenu(c.mode), c.scan);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

// PgDn jumps to the last entry whatever the menu's length. The screen is compared as well, since a
// closed menu must put back what it covered.
TEST_F(CommandTest, MenuLastEntryAndBothButtonsDoNothing) {
  for (int mode : {ModePacket, ModeAmtor, ModeBaudot, ModeAscii, ModeMorse}) {
    SCOPED_TRACE(mode);
    CurrentMode = mode;
    const std::string before = HeadlessScreenText();
    Scan(ScanPgDn);
    Keys("\r");
    EXPECT_EQ(ModeMenu(mode), 0);
    HeadlessMouseClick(3, 40, 10);
    EXPECT_EQ(ModeMenu(mode), 0);
    EXPECT_EQ(HeadlessScreenText(), before);
  }
  EXPECT_EQ(ModeMenu(MenuModeNone), 0);
  EXPECT_TRUE(frames.empty());
}

// Unlike the menus of the modes, this one leaves the action to its caller: it returns the code of
// Alt-C, yet the text in the receive window stays.
TEST_F(CommandTest, TerminalMenuReturnsTheKeyWithoutActing) {
  for (int i = 0; i < 4; ++i) Scan(ScanDown);
  Keys("\r");  // "Clear Rx Window"
  WinPuts(ReceiveWindow, "kept");
  EXPECT_EQ(ModeMenu(MenuModeTerminal), 0x2E);
  EXPECT_EQ(Trimmed(0), "kept");
}

TEST_F(CommandTest, ChooseAModeSwitchesTheController) {
  Scan(ScanDown);
  Scan(ScanDown);
  Keys("\r");  // BAUDOT
  Command(0x2C);
  EXPECT_EQ(CurrentMode, ModeBaudot);
  // After the mode command come RC, to receive, and OP, to ask for the state; a switch to AMTOR
  // sends OP without RC.
  EXPECT_EQ(Commands(), (Bodies{"BA", "RC", "OP"}));
  EXPECT_EQ(Status(0, 0, 6), "BAUDOT");
  EXPECT_EQ(Status(1, 32, 5), "     ") << "the packet fields are cleared";
  EXPECT_EQ(Cells(24, 71, 2), "01") << "the date is drawn again";
}

TEST_F(CommandTest, RefusedModeKeepsTheMenuOnItUntilAnotherIsAccepted) {
  errors["MO"] = 18;
  int highlighted = -1;
  for (int i = 0; i < 4; ++i) Scan(ScanDown);
  Keys("\r");  // MORSE, refused
  Keys("x");   // the error box
  HeadlessPushAction([&] {
    // The bar is on the mode just tried.
    const uint8_t bar = VideoPage().cells[9][27].attr;
    // MORSE is four Downs below the top, hence the 4. An attribute other than the plain menu text
    // means the bar is on that row.
    highlighted = bar != Colour(SlotSetupText) ? 4 : -1;
  });
  // One Up reaches ASCII only if the bar stayed on MORSE after the refusal.
  Scan(ScanUp);
  Keys("\r");  // ASCII
  Command(0x2C);
  EXPECT_EQ(highlighted, 4);
  EXPECT_EQ(CurrentMode, ModeAscii);
  EXPECT_EQ(Commands(), (Bodies{"MO", "AS", "RC", "OP"}));
}

// Previous Screen sends AM again although CurrentMode was AMTOR all along, so the controller is
// set back to that mode after the refused attempt at PACKET.
TEST_F(CommandTest, PreviousScreenGoesBackToTheModeItCameFrom) {
  CurrentMode = ModeAmtor;
  errors["PA"] = 18;
  Scan(ScanPgUp);
  Keys("\r");  // PACKET, refused
  Keys("x");
  Scan(ScanPgDn);
  Keys("\r");  // Previous Screen
  Command(0x2C);
  EXPECT_EQ(CurrentMode, ModeAmtor);
  EXPECT_EQ(Commands(), (Bodies{"PA", "AM", "OP"}));
}

}  // namespace
