// Host mode on the line: blocks and DLE escapes both ways, recovery from broken blocks, polls and
// what waits for them, data acknowledgements, HO N, TB with RT, the silent controller and the
// test hooks.

#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

const std::string EmptyPoll = std::string("GG") + '\0';

TEST(SimHost, CommandsAreAnsweredWithMnemonicAndStatus) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("HPY"), Status("HP", 0));
  EXPECT_EQ(f.Command("PL128"), Status("PL", 0));
  EXPECT_EQ(f.Command("PL256"), Status("PL", 5));
  EXPECT_EQ(f.Command("PLxyz"), Status("PL", 1));
  EXPECT_EQ(f.Command("QQ1"), Status("QQ", 7));
  EXPECT_EQ(f.Command("PL"), "PL128") << "the refused values changed nothing";
}

TEST(SimHost, EscapesInBothDirections) {
  SimFixture f(SimHostMode);
  // A text with SOH, DLE and ETB in it arrives escaped and is stored as the bytes themselves.
  std::string text = std::string("A") + '\x01' + '\x10' + '\x17' + "B";
  f.Send(Block(0x4F, "CT" + text));
  EXPECT_EQ(ParseFrames(f.Take())[0].data, Status("CT", 0));
  EXPECT_EQ(SimParamValue(f.sim, "CT"), text);
  // The query's answer carries them escaped again: the raw reply has a DLE before each.
  f.Send(Block(0x4F, "CT"));
  std::string raw = f.Take();
  EXPECT_EQ(raw, std::string("\x01OCTA\x10\x01\x10\x10\x10\x17"
                             "B\x17"));
  EXPECT_EQ(ParseFrames(raw)[0].data, "CT" + text);
}

TEST(SimHost, TwoSohInARowStartTheBlockAfresh) {
  SimFixture f(SimHostMode);
  // A block broken off half-way, then the retransmission with its two SOH.
  f.Send("\x01OPL1");
  f.Send("\x01\x01OPL50\x17");
  std::vector<WireFrame> frames = ParseFrames(f.Take());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data, Status("PL", 0));
  EXPECT_EQ(SimParamValue(f.sim, "PL"), "50");
  // An escaped SOH is data, not a new block.
  f.Send(Block(0x4F, std::string("BT") + '\x01' + "X"));
  EXPECT_EQ(ParseFrames(f.Take())[0].data, Status("BT", 0));
  EXPECT_EQ(SimParamValue(f.sim, "BT"), "\x01X");
}

TEST(SimHost, BrokenInputIsIgnored) {
  SimFixture f(SimHostMode);
  f.Send("AW 8\r*\x17\x17");                          // raw text and stray ETB outside blocks
  f.Send("\x01\x17");                                 // a block without even a control byte
  f.Send(Block(0x4F, "P"));                           // no full mnemonic
  f.Send(Block(0x35, "hello"));                       // a control byte only the controller sends
  f.Send("\x01O" + std::string(5000, 'x') + "\x17");  // far longer than any block
  EXPECT_EQ(f.Take(), "");
  EXPECT_EQ(f.Command("MN"), "MN4") << "still answering after all that";
}

TEST(SimHost, PollsGetOneFrameEachOldestFirst) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Poll().data, EmptyPoll);
  const uint8_t first[] = {'o', 'n', 'e'};
  const uint8_t second[] = {'t', 'w', 'o', 0x17};
  SimQueueFrame(f.sim, 0x30, first, sizeof first);
  SimQueueFrame(f.sim, 0x50, second, sizeof second);
  EXPECT_EQ(f.Take(), "") << "nothing unsolicited while polling is on";
  WireFrame a = f.Poll();
  EXPECT_EQ(a.control, 0x30);
  EXPECT_EQ(a.data, "one");
  WireFrame b = f.Poll();
  EXPECT_EQ(b.control, 0x50);
  EXPECT_EQ(b.data, std::string("two\x17"));
  EXPECT_EQ(f.Poll().data, EmptyPoll);
}

TEST(SimHost, DataIsAcknowledgedAtALaterPoll) {
  SimFixture f(SimHostMode);
  f.Send(Block(0x20, "hello\r"));
  EXPECT_EQ(f.Take(), "") << "no answer to data at once";
  WireFrame ack = f.Poll();
  EXPECT_EQ(ack.control, 0x5F);
  EXPECT_EQ(ack.data, Status("XX", 0));
  EXPECT_EQ(f.Poll().data, EmptyPoll);
}

TEST(SimHost, WithPollingOffFramesGoOutAtOnce) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("HPN"), Status("HP", 0));
  f.Send(Block(0x20, "x"));
  std::vector<WireFrame> frames = ParseFrames(f.Take());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].control, 0x5F);
  EXPECT_EQ(frames[0].data, Status("XX", 0));
}

TEST(SimHost, HoNLeavesHostModeWithoutAReply) {
  SimFixture f(SimHostMode);
  const uint8_t text[] = {'x'};
  SimQueueFrame(f.sim, 0x30, text, 1);
  f.Send("\x01\x01OHON\x17");
  EXPECT_EQ(f.Take(), "\r\ncmd:") << "no block, only the command line's prompt";
  EXPECT_EQ(SimCurrentState(f.sim), SimInCommandMode);
  f.Send("AW\r");
  EXPECT_EQ(f.Take(), "AW\r\nAWLEN    7\r\ncmd:");
  // Back in host mode nothing of the old session is waiting.
  f.Send("\x11\x18\x03HOST ON\r");
  EXPECT_EQ(f.Poll().data, EmptyPoll);
}

TEST(SimHost, TerminalRateThenRestartStaysInHostMode) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("TB4801"), Status("TB", 5));
  EXPECT_EQ(f.Command("TB4800"), Status("TB", 0));
  EXPECT_EQ(SimTerminalBaud(f.sim), 0) << "the rate applies at the restart";
  EXPECT_EQ(f.Command("PL64"), Status("PL", 0));
  f.Send(Block(0x20, "pending"));  // leaves an acknowledgement waiting
  f.Send("\x01ORT\x17");
  EXPECT_EQ(f.Take(), "") << "a restart is not answered";
  EXPECT_EQ(SimTerminalBaud(f.sim), 4800);
  EXPECT_EQ(SimCurrentState(f.sim), SimInHostMode);
  // What the program's start-up sends next: nine "*" and a CR get nothing, HP Y its reply.
  f.Send("*********\r");
  EXPECT_EQ(f.Take(), "");
  EXPECT_EQ(f.Command("HPY"), Status("HP", 0));
  EXPECT_EQ(f.Poll().data, EmptyPoll) << "the restart dropped what was waiting";
  EXPECT_EQ(SimParamValue(f.sim, "PL"), "64") << "settings survive the restart";
}

TEST(SimHost, SilentControllerAnswersNothing) {
  SimFixture f(SimSilent);
  f.Send("*");
  f.Send("\r");
  f.Send(Block(0x4F, "HPY"));
  f.Send(Block(0x4F, "GG"));
  f.Advance(2000);
  EXPECT_EQ(f.Take(), "");
  SimSetSilent(f.sim, false);
  EXPECT_EQ(f.Command("HP"), "HPY");
  SimSetSilent(f.sim, true);
  f.Send(Block(0x4F, "HP"));
  EXPECT_EQ(f.Take(), "");
}

TEST(SimHooks, ForcedErrorAppliesOnceToItsMnemonic) {
  SimFixture f(SimHostMode);
  SimForceError(f.sim, "HP", 5);
  EXPECT_EQ(f.Command("PL100"), Status("PL", 0));
  EXPECT_EQ(f.Command("HPY"), Status("HP", 5));
  EXPECT_EQ(f.Command("HPY"), Status("HP", 0));
  // "XX" refuses the next block of data.
  SimForceError(f.sim, "XX", 2);
  f.Send(Block(0x20, "a"));
  EXPECT_EQ(f.Poll().data, Status("XX", 2));
  f.Send(Block(0x20, "a"));
  EXPECT_EQ(f.Poll().data, Status("XX", 0));
}

TEST(SimHooks, DelayedRepliesKeepTheirOrder) {
  SimFixture f(SimHostMode);
  SimDelayReplies(f.sim, 400);
  f.Send(Block(0x4F, "PL10"));
  f.Advance(100);
  f.Send(Block(0x4F, "MN"));
  f.Advance(299);
  EXPECT_EQ(f.Take(), "");
  f.Advance(1);
  std::vector<WireFrame> first = ParseFrames(f.Take());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].data, Status("PL", 0));
  f.Advance(100);
  std::vector<WireFrame> second = ParseFrames(f.Take());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].data, "MN4");
  SimDelayReplies(f.sim, 0);
  EXPECT_EQ(f.Command("MN"), "MN4");
}

TEST(SimHooks, DroppedRepliesStillTakeEffect) {
  SimFixture f(SimHostMode);
  SimDropReplies(f.sim, 2);
  f.Send(Block(0x4F, "PL10"));
  f.Send(Block(0x4F, "PL20"));
  EXPECT_EQ(f.Take(), "");
  EXPECT_EQ(f.Command("PL30"), Status("PL", 0));
  EXPECT_EQ(f.Command("PL"), "PL30");
  // Polls are not replies to drop: waiting frames are never lost to the hook.
  SimDropReplies(f.sim, 1);
  EXPECT_EQ(f.Poll().data, EmptyPoll);
}

}  // namespace
