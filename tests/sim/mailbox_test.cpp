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
  EXPECT_EQ(f.Command("L1"), Status("L1", 18)) << "not open yet";
  f.Command("BA");
  EXPECT_EQ(f.Command("M1"), Status("M1", 18));
  f.Command("PA");
  EXPECT_EQ(f.Command("M1"), Status("M1", 0));
  EXPECT_EQ(f.Command("B1"), Status("B1", 0));
  EXPECT_EQ(f.Command("R101"), Status("R1", 18)) << "closed again";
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
  EXPECT_EQ(f.Command("S1"), Status("S1", 6)) << "no call sign";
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
  EXPECT_EQ(saved, "Message 3 saved\r\n");
  std::string message = Collect(f, "R103");
  EXPECT_NE(message.find("To: KB6SIM"), std::string::npos);
  EXPECT_NE(message.find("Title: Swap meet\r"), std::string::npos);
  EXPECT_NE(message.find("Yes, I will be there.\r"), std::string::npos);
  EXPECT_EQ(message.find('\x1A'), std::string::npos);
  EXPECT_EQ(f.Command("K103"), Status("K1", 0)) << "our own message";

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
  std::string message = Collect(f, "R103");
  EXPECT_EQ(message.size() - message.find("mmm"), static_cast<size_t>(refused_at) * 500)
      << "every block taken is kept whole";
}

}  // namespace
