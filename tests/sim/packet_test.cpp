// Packet channels: connects to stations that answer and to ones that do not, the channel status
// bytes, data in flight and the answers to it, disconnects, CONPERM, the stations heard and the
// monitored traffic.

#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

// The five status bytes of a CO answer, as values 0 to 15.
struct LinkStatus {
  // The -1 start values lie outside what a reply can give, so a failed query cannot pass for a
  // real status in the callers' comparisons.
  int state = -1, version = -1, unacked = -1, retries = -1, conperm = -1;
  std::string path;
};

// Sends CO without a call sign on the channel's own control byte, 0x40 plus the channel, which
// asks for the status instead of connecting.
LinkStatus QueryLink(SimFixture& f, int channel) {
  std::string reply = f.Reply(static_cast<uint8_t>(0x40 + channel), "CO");
  LinkStatus status;
  // Seven is the mnemonic and the five status bytes; the path after them may be empty.
  if (reply.size() < 7 || reply.substr(0, 2) != "CO") {
    // A fatal ASSERT needs a void function, so the failure is recorded and the -1 values go back
    // to the caller.
    ADD_FAILURE() << "channel status reply too short";
    return status;
  }
  // Each status byte is 0x30 plus a value from 0 to 15, so the high half must be 3 and the low
  // half is the value.
  for (int i = 2; i < 7; ++i) EXPECT_EQ(reply[i] & 0xF0, 0x30) << "byte " << i;
  // The state is sent counting from 0 and kept here counting from 1: a byte of 0x34 gives state 5,
  // connected.
  status.state = (reply[2] & 0x0F) + 1;
  status.version = reply[3] & 0x0F;
  status.unacked = reply[4] & 0x0F;
  status.retries = reply[5] & 0x0F;
  status.conperm = reply[6] & 0x0F;
  status.path = reply.substr(7);
  return status;
}

// Polls while advancing the clock until a frame with control byte control arrives; its text.
std::string WaitFor(SimFixture& f, uint8_t control, uint32_t limit_ms) {
  // The first poll comes before any time passes, and the limit is included: 4000 ms gives up to 41
  // rounds of polling, 100 ms apart.
  for (uint32_t waited = 0; waited <= limit_ms; waited += 100) {
    // PollAll takes every waiting frame, and those that do not match, or that follow the match in
    // the same batch, are lost. Wait for frames in the order they are expected.
    for (const WireFrame& frame : f.PollAll()) {
      if (frame.control == control) return frame.data;
    }
    f.Advance(100);
  }
  ADD_FAILURE() << "no frame 0x" << std::hex << static_cast<int>(control);
  return "";
}

TEST(SimPacket, ConnectToAStationThatAnswers) {
  SimFixture f(SimHostMode);
  LinkStatus idle = QueryLink(f, 1);
  EXPECT_EQ(idle.state, 1);
  EXPECT_EQ(idle.version, 1);
  EXPECT_EQ(idle.path, "");

  // Status 0 says only that the request was accepted. The link is up once the message on 0x51
  // arrives; data from the station then comes on 0x31.
  EXPECT_EQ(f.Reply(0x41, "COW1AW"), Status("CO", 0));
  EXPECT_EQ(QueryLink(f, 1).state, 2) << "link set-up while the request is out";
  EXPECT_EQ(WaitFor(f, 0x51, 4000), "*** CONNECTED to W1AW\r\n");
  LinkStatus up = QueryLink(f, 1);
  EXPECT_EQ(up.state, 5);
  EXPECT_EQ(up.unacked, 0);
  EXPECT_EQ(up.conperm, 0);
  EXPECT_EQ(up.path, "W1AW");
  std::string greeting = WaitFor(f, 0x31, 2000);
  EXPECT_NE(greeting.find("W1AW"), std::string::npos);
  EXPECT_EQ(QueryLink(f, 0).state, 1) << "other channels untouched";
}

TEST(SimPacket, ThePathThroughDigipeatersIsReported) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Reply(0x42, "CON7SIM-2 VIA WD6SIM,KB6SIM"), Status("CO", 0));
  EXPECT_EQ(WaitFor(f, 0x52, 4000), "*** CONNECTED to N7SIM-2 via WD6SIM,KB6SIM\r\n");
  EXPECT_EQ(QueryLink(f, 2).path, "N7SIM-2 via WD6SIM,KB6SIM");
}

TEST(SimPacket, ConnectRefusals) {
  struct Case {
    const char* payload;
    int code;
  };
  const Case cases[] = {
      {"COBAD/CALL", 6},      {"COW1AW K6LLK", 8},  {"COW1AW VIA", 3},
      {"COW1AW VIA BAD/", 6}, {"COTOOLONGCALL", 6},
  };
  SimFixture f(SimHostMode);
  for (const Case& c : cases)
    EXPECT_EQ(f.Reply(0x43, c.payload), Status("CO", c.code)) << c.payload;
  // None of the refused requests may leave the channel half-way into a link set-up.
  EXPECT_EQ(QueryLink(f, 3).state, 1);
  EXPECT_EQ(f.Reply(0x43, "DI"), Status("DI", 13)) << "disconnect while disconnected";
  EXPECT_EQ(f.Reply(0x43, "COKB6SIM"), Status("CO", 0));
  // The link must be up before the next request, so that the refusal is for a connected channel
  // and not for one still connecting.
  WaitFor(f, 0x53, 4000);
  EXPECT_EQ(f.Reply(0x43, "COKB6SIM"), Status("CO", 12)) << "already connected";
}

TEST(SimPacket, NobodyAnsweringCountsRetriesThenGivesUp) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("RY2"), Status("RY", 0));
  EXPECT_EQ(f.Command("FR3"), Status("FR", 0));
  EXPECT_EQ(f.Reply(0x44, "COK9ZZZ"), Status("CO", 0));
  // With FR3 the tries are three seconds apart, so the checks fall at 3.1, 6.1 and 9.1 seconds,
  // just past each one. RY2 allows two retries, and the third interval ends the attempt.
  f.Advance(3100);
  EXPECT_EQ(QueryLink(f, 4).retries, 1);
  f.Advance(3000);
  EXPECT_EQ(QueryLink(f, 4).retries, 2);
  EXPECT_EQ(QueryLink(f, 4).state, 2);
  f.Advance(3000);
  // The texts are joined, so the check holds whether the two messages come in one frame or in two.
  std::string messages;
  for (const WireFrame& frame : f.PollAll()) {
    if (frame.control == 0x54) messages += frame.data;
  }
  EXPECT_EQ(messages, "*** retry count exceeded\r\n*** DISCONNECTED\r\n");
  LinkStatus down = QueryLink(f, 4);
  EXPECT_EQ(down.state, 1);
  EXPECT_EQ(down.retries, 0);
}

TEST(SimPacket, DataInFlightIsAcknowledgedAndAnswered) {
  SimFixture f(SimHostMode);
  f.Reply(0x40, "COKB6SIM");
  WaitFor(f, 0x50, 4000);
  // Takes the greeting out of the way; otherwise the wait for the answer further down would return
  // it instead.
  WaitFor(f, 0x30, 2000);  // the greeting

  f.Send(Block(0x20, "Hello Sam, how are you?\r"));
  EXPECT_EQ(f.Poll().data, Status("XX", 0));
  // The XX status above means the controller took the data. This count is about the radio link:
  // one packet is out and the far end has not confirmed it.
  EXPECT_EQ(QueryLink(f, 0).unacked, 1);
  int unacked = 1;
  // At most 100 steps of 100 ms. A failed query gives -1, which also ends the loop and then fails
  // the check for 0.
  for (int i = 0; i < 100 && unacked > 0; ++i) {
    f.Advance(100);
    unacked = QueryLink(f, 0).unacked;
  }
  EXPECT_EQ(unacked, 0) << "the far end acknowledged within ten seconds";
  std::string answer = WaitFor(f, 0x30, 6000);
  EXPECT_FALSE(answer.empty());
  // Must stop the test here: with a shorter answer, size() - 2 would wrap around and substr would
  // throw.
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer.substr(answer.size() - 2), "\r\n") << "lines end with CR LF for the screen";

  // A line in two blocks is one line: one packet.
  f.Send(Block(0x20, "first half "));
  f.Send(Block(0x20, "second half\r"));
  f.PollAll();
  // The first block has no CR and stays open until the second completes the line. A packet for
  // each block would make this 2.
  EXPECT_EQ(QueryLink(f, 0).unacked, 1);
}

TEST(SimPacket, DataSentWhileConnectingGoesOutOnceTheLinkIsUp) {
  SimFixture f(SimHostMode);
  f.Reply(0x41, "COKB6SIM");
  f.Send(Block(0x21, "Are you there?\r"));
  EXPECT_EQ(f.Poll().data, Status("XX", 0));
  EXPECT_EQ(QueryLink(f, 1).unacked, 0) << "nothing can be sent before the link is up";
  WaitFor(f, 0x51, 4000);
  int frames = 0;
  for (int i = 0; i < 80; ++i) {
    f.Advance(100);
    // Each comparison adds 0 or 1, so this counts the data frames of channel 1 over eight seconds.
    for (const WireFrame& frame : f.PollAll()) frames += frame.control == 0x31;
  }
  EXPECT_EQ(frames, 2) << "the greeting and the answer to the line";
}

TEST(SimPacket, ByeEndsTheContactFromTheFarEnd) {
  SimFixture f(SimHostMode);
  f.Reply(0x45, "COW1AW");
  WaitFor(f, 0x55, 4000);
  f.Send(Block(0x25, "bye\r"));
  // Data and link messages are gathered separately over ten seconds, because a wait for one kind
  // would discard the other.
  std::string text, messages;
  for (int i = 0; i < 100; ++i) {
    f.Advance(100);
    for (const WireFrame& frame : f.PollAll()) {
      if (frame.control == 0x35) text += frame.data;
      if (frame.control == 0x55) messages += frame.data;
    }
  }
  EXPECT_NE(text.find("73"), std::string::npos);
  // The exact match also rules out a retry message: the far end closed the link in the regular
  // way.
  EXPECT_EQ(messages, "*** DISCONNECTED\r\n");
  EXPECT_EQ(QueryLink(f, 5).state, 1);
}

TEST(SimPacket, DisconnectOnTheCommandChannelActsOnTheLastChannelUsed) {
  SimFixture f(SimHostMode);
  f.Reply(0x46, "COW1AW");
  WaitFor(f, 0x56, 4000);
  // DI names no channel here, so the controller picks channel 6, the one last used.
  EXPECT_EQ(f.Command("DI"), Status("DI", 0));
  EXPECT_EQ(QueryLink(f, 6).state, 4) << "disconnect in progress";
  EXPECT_EQ(WaitFor(f, 0x56, 3000), "*** DISCONNECTED\r\n");
  EXPECT_EQ(QueryLink(f, 6).state, 1);
  EXPECT_EQ(f.Command("DI"), Status("DI", 13));
}

TEST(SimPacket, ConpermIsKeptPerChannel) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Reply(0x47, "CYY"), Status("CY", 0));
  EXPECT_EQ(QueryLink(f, 7).conperm, 1);
  EXPECT_EQ(QueryLink(f, 8).conperm, 0);
  // This query on channel 7 follows the look at channel 8, so 7 is the last channel used when CYN
  // comes on the command channel.
  EXPECT_EQ(f.Reply(0x47, "CY"), "CYY");
  EXPECT_EQ(f.Command("CYN"), Status("CY", 0)) << "the command channel: the last channel used";
  EXPECT_EQ(QueryLink(f, 7).conperm, 0);
  EXPECT_EQ(f.Command("CYX"), Status("CY", 1));
  EXPECT_EQ(f.Command("CET"), Status("CE", 0));
  EXPECT_EQ(f.Command("CE"), "CET");
  EXPECT_EQ(f.Command("CEZ"), Status("CE", 1));
}

TEST(SimPacket, StationsHeardOneAtATimeAndCleared) {
  SimFixture f(SimHostMode);
  // Sets the clock to 14:05 so that the time heard can be checked below. Only the hour is
  // compared, as the minutes move on while connecting.
  EXPECT_EQ(f.Command("DA2612221405"), Status("DA", 0));
  f.Reply(0x40, "COW1AW");
  WaitFor(f, 0x50, 4000);
  std::string first = f.Command("MH0");
  // After the mnemonic the call is padded with spaces to ten columns, so the time starts at
  // position 12.
  EXPECT_EQ(first.substr(0, 12), "MHW1AW      ") << "the newest first";
  EXPECT_EQ(first.substr(12, 3), "14:") << "with the time heard";
  std::vector<std::string> heard;
  // Asks for entries 0 to 17. A bare status 0 instead of text marks the end of the list.
  for (int n = 0; n < 18; ++n) {
    std::string reply = f.Command("MH" + std::to_string(n));
    if (reply == Status("MH", 0)) break;
    heard.push_back(reply.substr(2));
  }
  EXPECT_GE(heard.size(), 2u);
  for (size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i].substr(0, 4), "W1AW") << "no twice";
  EXPECT_EQ(f.Command("MH17"), Status("MH", 0)) << "empty past the last";
  EXPECT_EQ(f.Command("MHx"), Status("MH", 1));
  EXPECT_EQ(f.Command("MH&"), Status("MH", 0));
  EXPECT_EQ(f.Command("MH0"), Status("MH", 0));
}

TEST(SimPacket, MonitoredTrafficWhileMonitorIsOn) {
  SimFixture f(SimHostMode, 10);
  std::string monitored;
  for (int i = 0; i < 30; ++i) {
    f.Advance(1000);
    for (const WireFrame& frame : f.PollAll()) {
      if (frame.control == 0x3F) monitored += frame.data;
    }
  }
  ASSERT_FALSE(monitored.empty());
  EXPECT_NE(monitored.find(">"), std::string::npos);
  EXPECT_EQ(monitored.substr(monitored.size() - 2), "\r\n");
  // A station monitored is a station heard.
  std::string source = monitored.substr(0, monitored.find('>'));
  bool found = false;
  for (int n = 0; n < 18 && !found; ++n) {
    // Skips the two letters of the mnemonic and compares just as many characters as the source
    // call has.
    found = f.Command("MH" + std::to_string(n)).substr(2, source.size()) == source;
  }
  EXPECT_TRUE(found) << source;

  EXPECT_EQ(f.Command("MN0"), Status("MN", 0));
  // Empties what was queued while monitoring was still on; those frames would otherwise fail the
  // check below.
  f.PollAll();
  // The same 30 seconds that brought traffic in the first half of the test.
  f.Advance(30000);
  for (const WireFrame& frame : f.PollAll()) EXPECT_NE(frame.control, 0x3F);
}

TEST(SimPacket, TrafficOffMeansAQuietBand) {
  SimFixture f(SimHostMode, 0);
  f.Advance(120000);
  EXPECT_TRUE(f.PollAll().empty());
}

TEST(SimPacket, SameSeedSameBytes) {
  // One session of 30 simulated seconds with background traffic and six lines sent, at steps 0, 10
  // and so on to 50. The control bytes are recorded too, so a frame that changes channel or kind
  // also counts as a difference.
  auto run = [](uint32_t seed) {
    SimFixture f(SimHostMode, 5, seed);
    std::string all;
    f.Reply(0x40, "COKB6SIM");
    for (int i = 0; i < 60; ++i) {
      f.Advance(500);
      if (i % 10 == 0) f.Send(Block(0x20, "line " + std::to_string(i) + "\r"));
      for (const WireFrame& frame : f.PollAll())
        all += static_cast<char>(frame.control) + frame.data;
    }
    return all;
  };
  std::string first = run(7);
  // Two empty recordings would be equal as well, so the comparison means something only if there
  // was output.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, run(7));
}

}  // namespace
