// PakMail through host commands: open and close, the list and a message in several frames,
// killing, and writing a message with the program's data up to a Ctrl-Z.

#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

// The reply's text and the rest of it that comes at the next polls, without the mnemonics.
std::string Collect(SimFixture& f, const std::string& payload) {
  std::string reply = f.Command(payload);
  std::string mnemonic = payload.substr(0, 2);
  EXPECT_EQ(reply.substr(0, 2), mnemonic);
  EXPECT_GE(reply.size(), 4u);
  if (reply.size() < 4) return "";
  EXPECT_GT(reply[3], 0x20) << "the reply carries text, not a status";
  std::string text = reply.substr(2);
  for (const WireFrame& frame : f.PollAll()) {
    EXPECT_EQ(frame.control, 0x4F);
    EXPECT_EQ(frame.data.substr(0, 2), mnemonic);
    text += frame.data.substr(2);
  }
  return text;
}

TEST(SimMailbox, OnlyOpenInPacketMode) {
  SimFixture f(SimHostMode);
  // The mailbox's "not in this mode" is its own number 21.
  EXPECT_EQ(f.Command("L1"), Status("L1", 21)) << "not open yet";
  f.Command("BA");
  EXPECT_EQ(f.Command("M1"), Status("M1", 21));
  f.Command("PA");
  EXPECT_EQ(f.Command("M1"), Status("M1", 0));
  EXPECT_EQ(f.Command("B1"), Status("B1", 0));
  EXPECT_EQ(f.Command("R101"), Status("R1", 21)) << "closed again";
}

TEST(SimMailbox, ListReadAndKill) {
  SimFixture f(SimHostMode);
  f.Command("M1");
  std::string list = Collect(f, "L1");
  EXPECT_NE(list.find("Field day rules"), std::string::npos);
  EXPECT_NE(list.find("Swap meet Saturday"), std::string::npos);

  std::string message = Collect(f, "R101");
  EXPECT_EQ(message.substr(0, 6), "Msg# 1");
  EXPECT_NE(message.find("73 de W1AW\r"), std::string::npos) << "the whole body, across frames";
  EXPECT_GT(message.size(), 128u) << "long enough to need more than one frame";

  EXPECT_EQ(f.Command("R109"), Status("R1", 11)) << "no such message";
  EXPECT_EQ(f.Command("R1x"), Status("R1", 1));
  EXPECT_EQ(f.Command("K101"), Status("K1", 20)) << "neither to nor from us";
  EXPECT_EQ(f.Command("K102"), Status("K1", 0));
  EXPECT_EQ(f.Command("K102"), Status("K1", 11));
  EXPECT_EQ(Collect(f, "L1").find("Swap meet"), std::string::npos);
}

TEST(SimMailbox, WritingAMessageUpToCtrlZ) {
  SimFixture f(SimHostMode);
  f.Command("M1");
  // A refusal says more than its mnemonic and status, and ends with the error number.
  EXPECT_EQ(f.Command("S1"), std::string("S1Not sent\x03")) << "no call sign";
  EXPECT_EQ(f.Command("S1BAD/CALL"), std::string("S1Not sent\x06"));
  EXPECT_EQ(f.Command("S1KB6SIM"), Status("S1", 0));
  std::string prompt = f.PolledText(0x30);
  EXPECT_EQ(prompt, "Enter Message, ^Z (CTRL-Z) to End\r\n");

  f.Send(Block(0x20, "Swap meet\r"));
  f.Send(Block(0x20, "Yes, I will be there.\r\x1A"));
  std::string saved;
  int acks = 0;
  for (const WireFrame& frame : f.PollAll()) {
    if (frame.control == 0x30) saved += frame.data;
    if (frame.control == 0x5F && frame.data == Status("XX", 0)) ++acks;
  }
  EXPECT_EQ(acks, 2);
  EXPECT_EQ(saved, "Message 4 saved\r\n");
  std::string message = Collect(f, "R104");
  EXPECT_NE(message.find("To: KB6SIM"), std::string::npos);
  EXPECT_NE(message.find("Title: Swap meet\r"), std::string::npos);
  EXPECT_NE(message.find("Yes, I will be there.\r"), std::string::npos);
  EXPECT_EQ(message.find('\x1A'), std::string::npos);
  EXPECT_EQ(f.Command("K104"), Status("K1", 0)) << "our own message";

  // Data after the message is channel data again.
  f.Send(Block(0x20, "plain\r"));
  EXPECT_EQ(f.PolledText(0x30), "");
}

TEST(SimMailbox, AMessageTooBigIsRefusedBlockByBlockNotCut) {
  SimFixture f(SimHostMode);
  f.Command("M1");
  f.Command("S1W1AW");
  f.Send(Block(0x20, "Big\r"));
  f.PollAll();
  const std::string block(500, 'm');
  int refused_at = -1;
  for (int i = 0; i < 20 && refused_at < 0; ++i) {
    f.Send(Block(0x20, block));
    WireFrame ack = f.Poll();
    ASSERT_EQ(ack.data.substr(0, 2), "XX");
    if (ack.data[2] != '\0') refused_at = i;
  }
  ASSERT_GT(refused_at, 0);
  f.Send(Block(0x20, "\x1A"));
  f.PollAll();
  std::string message = Collect(f, "R104");
  EXPECT_EQ(message.size() - message.find("mmm"), static_cast<size_t>(refused_at) * 500)
      << "every block taken is kept whole";
}

// Writes a message to call with the given title through S1 and the program's data.
void WriteMessage(SimFixture& f, const std::string& call, const std::string& title) {
  ASSERT_EQ(f.Command("S1" + call), Status("S1", 0));
  f.Send(Block(0x20, title + "\r"));
  f.Send(Block(0x20, "Text of it.\r\x1A"));
  f.PollAll();
}

// The Packet Setup Screen's MYC field sends ML: that call is the one the mailbox writes under and
// lets kill its own messages.
TEST(SimMailbox, TheCallSetWithMlIsTheOperatorsInTheMailbox) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("MLKD9SIM-3 "), Status("ML", 0));
  f.Command("M1");
  WriteMessage(f, "W1AW", "Mine");
  const std::string list = Collect(f, "L1");
  EXPECT_NE(list.find("W1AW   KD9SIM Mine"), std::string::npos) << list;
  const std::string message = Collect(f, "R104");
  EXPECT_NE(message.find("From: KD9SIM-3  To: W1AW"), std::string::npos) << message;
  EXPECT_EQ(f.Command("K104"), Status("K1", 0)) << "its own message";
}

TEST(SimMailbox, ARestartForgetsTheMailboxAndTheStationsLeaveTheirsAgain) {
  // Both ways the controller restarts: RESTART on its command line (as the program's start-up
  // does it) and RT in host mode.
  for (bool command_line : {true, false}) {
    SimFixture f(SimHostMode, 1);
    EXPECT_EQ(f.Command("MN0"), Status("MN", 0));  // no monitored packets in between
    f.Command("M1");
    WriteMessage(f, "W1AW", "Mine");
    EXPECT_NE(Collect(f, "L1").find("Mine"), std::string::npos);
    if (command_line) {
      f.Send(Block(0x4F, "HON"));
      f.Send("RESTART\r\x11\x18\x03HOST ON\r");
    } else {
      f.Send(Block(0x4F, "RT"));
    }
    f.Take();
    ASSERT_EQ(SimCurrentState(f.sim), SimInHostMode);
    EXPECT_EQ(f.Command("L1"), Status("L1", 21)) << "closed by the restart";
    f.Command("M1");
    EXPECT_EQ(Collect(f, "L1"), "No messages\r") << "forgotten";

    // The program puts a saved copy back; the station's own message does not come twice.
    WriteMessage(f, "ALL", "Field day rules");
    f.Advance(70000);
    f.PollAll();
    std::string list = Collect(f, "L1");
    size_t first = list.find("Field day rules");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(list.find("Field day rules", first + 1), std::string::npos) << list;
    EXPECT_NE(list.find("Swap meet Saturday"), std::string::npos) << list;
    EXPECT_NE(list.find("Node down Sunday"), std::string::npos) << list;
    EXPECT_EQ(list.find("Mine"), std::string::npos) << list;
  }
}

TEST(SimMailbox, WithoutTrafficNothingArrivesAfterARestart) {
  SimFixture f(SimHostMode);
  f.Send(Block(0x4F, "RT"));
  f.Advance(200000);
  f.Command("M1");
  EXPECT_EQ(Collect(f, "L1"), "No messages\r");
}

}  // namespace
