// The exchanges with the controller: a command and its reply with retransmissions and held
// frames, typed data and its acknowledgement, the command-mode settle, BREAK and the abort.

#include <string>
#include <vector>

#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/serial.h"
#include "pc/video.h"
#include "tests/link/link_fixture.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using ExchangeTest = LinkTest;

// The closing ETB is the frame's only end mark, since SendCommand gets no length.
const uint8_t HpFrame[] = {SOH, 'O', 'H', 'P', 'Y', ETB};
// No byte between SOH and ETB needs a DLE, so the wire carries the same six bytes as HpFrame.
const std::string HpWire = Bytes({1, 'O', 'H', 'P', 'Y', 0x17});

// Nothing is escaped here, so a status of 1, 0x10 or 0x17 would be taken for SOH, DLE or ETB. Pass
// other values, such as 0, 2, 5 or 0x90.
std::string Reply(const std::string& mnemonic, int status) {
  return "\x01O" + mnemonic + static_cast<char>(status) + "\x17";
}

TEST_F(ExchangeTest, CommandAnsweredAtOnceIsSentOnce) {
  peer.on_frame = [](const PeerFrame& frame) {
    if (frame.data.rfind("HP", 0) == 0) ScriptedPeer::Reply(Reply("HP", 0));
  };
  EXPECT_EQ(SendCommand(HpFrame), 0);
  EXPECT_EQ(HeadlessTakeSent(), HpWire);
  // The reply stays in RxFrame after SendCommand returns, so a caller can read its data there.
  EXPECT_EQ(RxFrame.control, 'O');
}

TEST_F(ExchangeTest, SilentControllerGetsTwelveTransmissionsThenTheProgramEnds) {
  struct SilentCase {
    const char* name;
    bool chatter;  // answers the first transmission with frames that are not the reply
  };
  for (SilentCase c : {SilentCase{"silent", false}, SilentCase{"only other frames", true}}) {
    // The case before ended with the port closed and twelve frames recorded, so each case needs
    // the fixture set up afresh.
    SetUp();
    peer.on_frame = [&](const PeerFrame&) {
      // The peer records a frame before it calls on_frame, so a size of 1 means the first
      // transmission. Neither frame sent here is the reply to HP, and neither may change the count
      // or the spacing of the retries.
      if (c.chatter && peer.frames.size() == 1) {
        ScriptedPeer::Reply(Bytes({1, 0x30, 'h', 'i', 0x17}) + Reply("XW", 0));
      }
    };
    testing::internal::CaptureStdout();
    int code = ExitCodeOf([] { SendCommand(HpFrame); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort") << c.name;
    EXPECT_EQ(code, 3) << c.name;
    ASSERT_EQ(peer.frames.size(), 12u) << c.name;
    std::string expected = HpWire;
    // Each retransmission has two extra SOH in front, so the wire carries 6 + 11 * 8 = 94 bytes in
    // all.
    for (int i = 0; i < 11; ++i) expected += "\x01\x01" + HpWire;
    EXPECT_EQ(HeadlessTakeSent(), expected) << c.name;
    for (size_t i = 1; i < peer.frames.size(); ++i) {
      uint32_t gap = peer.frames[i].at_ms - peer.frames[i - 1].at_ms;
      // The wait is 750 ms; the slack above it leaves room for a retransmission's bytes, which go
      // out a millisecond apart.
      EXPECT_GE(gap, 750u) << c.name << " transmission " << i;
      EXPECT_LT(gap, 770u) << c.name << " transmission " << i;
      // Three SOH in a row: the two extra ones and the frame's own.
      EXPECT_EQ(peer.frames[i].sync, 3) << c.name;
    }
    EXPECT_FALSE(PcSerialIsOpen()) << c.name;
  }
}

TEST_F(ExchangeTest, LineThatWentAwayEndsTheProgramLikeASilentController) {
  PcSerialClose();  // what the platform does when the device disappears (USB pulled)
  // Twice what the ring can hold, so a put that waited for room on the closed port would hang
  // here.
  for (int i = 0; i < TxRingSize * 2; ++i) TxPutByte('x');  // must not wait forever
  uint32_t start = PcMillis();
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { SendCommand(HpFrame); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  // Nothing reaches the peer, yet all twelve waits of 750 ms are still served: 9000 ms before the
  // abort.
  EXPECT_GE(PcMillis() - start, 12 * 750u);
  EXPECT_TRUE(peer.raw.empty());
}

TEST_F(ExchangeTest, ReplyToARetransmissionEndsTheExchange) {
  peer.on_frame = [&](const PeerFrame&) {
    if (peer.frames.size() == 2) ScriptedPeer::Reply(Reply("HP", 0));
  };
  EXPECT_EQ(SendCommand(HpFrame), 0);
  ASSERT_EQ(peer.frames.size(), 2u);
  EXPECT_EQ(peer.frames[1].sync, 3);
  EXPECT_EQ(HeadlessTakeSent(), HpWire + "\x01\x01" + HpWire);
  // The first transmission goes out in one piece; the second has its two SOH together, then a
  // millisecond before each byte of the frame but the closing ETB.
  const std::vector<uint32_t>& at = peer.byte_ms;
  // 6 + 2 + 6 bytes: the first transmission is at 0 to 5, the two extra SOH at 6 and 7, the
  // repeated frame at 8 to 13.
  ASSERT_EQ(at.size(), 14u);
  EXPECT_EQ(at[5], at[0]);
  EXPECT_EQ(at[7], at[6]);
  for (size_t i = 8; i < 13; ++i) EXPECT_EQ(at[i], at[i - 1] + 1) << "byte " << i;
  EXPECT_EQ(at[13], at[12]);
}

TEST_F(ExchangeTest, ErrorCodeOfTheReplyIsReturned) {
  QuietErrors = true;  // the error box stays away
  peer.on_frame = [](const PeerFrame&) { ScriptedPeer::Reply(Reply("HP", 5)); };
  EXPECT_EQ(SendCommand(HpFrame), 5);
  // The status is read as a signed byte: 0x90 is 144, and 144 - 256 = -112.
  peer.on_frame = [](const PeerFrame&) { ScriptedPeer::Reply(Reply("HP", 0x90)); };
  EXPECT_EQ(SendCommand(HpFrame), -112);  // negative codes are returned but never reported
}

TEST_F(ExchangeTest, ErrorReplyShowsTheErrorBox) {
  bool box_seen = false;
  // The queue runs in order, so this looks at the screen while the box is waiting, before the
  // space that closes it is delivered. With the two pushes swapped the box would be gone by then.
  HeadlessPushAction([&] { box_seen = HeadlessScreenText().find(" Error ") != std::string::npos; });
  HeadlessPushKeys(" ");
  peer.on_frame = [](const PeerFrame&) { ScriptedPeer::Reply(Reply("HP", 2)); };
  EXPECT_EQ(SendCommand(HpFrame), 2);
  EXPECT_TRUE(box_seen);
  // Nothing left in the queue shows that the box took the space.
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A held frame as control byte and data, for comparing the store with what was sent.
struct Held {
  int control;
  std::string data;
  // Compares control byte and data, which lets EXPECT_EQ check whole lists of frames, order
  // included.
  bool operator==(const Held&) const = default;
};

// Takes every held frame, oldest first.
std::vector<Held> TakeAllHeld() {
  std::vector<Held> taken;
  Frame frame;
  while (TakeHeldFrame(&frame)) {
    // Built from the length and not as a C string, because a frame may hold a NUL: the
    // acknowledgement "XX" with status 0 is three bytes long.
    taken.push_back({frame.control, std::string(reinterpret_cast<const char*>(frame.data),
                                                static_cast<size_t>(frame.length))});
  }
  return taken;
}

struct HeldCase {
  const char* name;
  std::string before_reply;  // frames the controller sends ahead of the reply
  std::vector<Held> held;    // what the store holds afterwards, oldest first
};

TEST_F(ExchangeTest, FramesArrivingBeforeTheReplyAreHeldInOrderOrDropped) {
  // A frame ends the exchange only if it has both the command's control byte and its mnemonic.
  // With the right control byte but another mnemonic it is dropped; with the mnemonic under 0x30
  // or 0x5F it is held, as the last two cases show.
  const std::vector<HeldCase> cases = {
      {"data frame is held", Bytes({1, 0x30, 'a', 'b', 0x17}), {{0x30, "ab"}}},
      {"two frames are both kept, in order",
       Bytes({1, 0x30, 'o', 'n', 'e', 0x17, 1, 0x31, 't', 'w', 'o', 0x17}),
       {{0x30, "one"}, {0x31, "two"}}},
      {"acknowledgement is held",
       Bytes({1, 0x5F, 'X', 'X', 0, 0x17}),
       {{0x5F, Bytes({'X', 'X', 0})}}},
      {"reply to another command is dropped", Reply("MY", 0), {}},
      {"control byte above 0x7F is dropped", Bytes({1, 0x90, 'z', 0x17}), {}},
      {"damaged frame is dropped", Bytes({'q', 0x17}), {}},
      {"received text beginning with the mnemonic is held",
       Bytes({1, 0x30, 'H', 'P', '!', 0x0D, 0x17}),
       {{0x30, "HP!\r"}}},
      {"status frame beginning with the mnemonic is held",
       Bytes({1, 0x5F, 'H', 'P', 0, 0x17}),
       {{0x5F, Bytes({'H', 'P', 0})}}},
  };
  for (const HeldCase& c : cases) {
    // The fixture is not set up again between these cases, so the record is emptied here to make a
    // size of 1 mean this case's first transmission.
    peer.frames.clear();
    peer.on_frame = [&](const PeerFrame&) {
      // Sent as one burst, so the other frames are already in line ahead of the reply.
      if (peer.frames.size() == 1) ScriptedPeer::Reply(c.before_reply + Reply("HP", 0));
    };
    EXPECT_EQ(SendCommand(HpFrame), 0) << c.name;
    EXPECT_EQ(peer.frames.size(), 1u) << c.name;  // other frames do not cost a retransmission
    EXPECT_EQ(TakeAllHeld(), c.held) << c.name;
    DrainRx();
  }
}

TEST_F(ExchangeTest, FramesHeldByOneExchangeWaitThroughTheNext) {
  const std::string texts[] = {"first\r", "second\r", "third\r"};
  int exchange = 0;
  peer.on_frame = [&](const PeerFrame&) {
    // One text is used up per transmission, so the three texts suffice only because every exchange
    // is answered at its first try.
    const std::string& text = texts[exchange++];
    ScriptedPeer::Reply(Bytes({1, 0x30}) + text + Bytes({0x17}) + Reply("HP", 0));
  };
  // Nothing is taken from the store between the exchanges, so it must add each new frame behind
  // the older ones.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendCommand(HpFrame), 0);
  EXPECT_EQ(TakeAllHeld(),
            (std::vector<Held>{{0x30, texts[0]}, {0x30, texts[1]}, {0x30, texts[2]}}));
}

TEST_F(ExchangeTest, AFullStoreKeepsTheOldestFramesAndCountsTheRest) {
  // Three more than fit: the first HeldFrameMax are kept and the last three are only counted,
  // hence the 3 expected in dropped.
  const int sent = HeldFrameMax + 3;
  std::string burst;
  std::vector<Held> expected;
  for (int i = 0; i < sent; ++i) {
    const std::string text = "line " + std::to_string(i) + "\r";
    burst += Bytes({1, 0x30}) + text + Bytes({0x17});
    if (i < HeldFrameMax) expected.push_back({0x30, text});
  }
  peer.on_frame = [&](const PeerFrame&) { ScriptedPeer::Reply(burst + Reply("HP", 0)); };
  EXPECT_EQ(SendCommand(HpFrame), 0);
  EXPECT_EQ(HeldFrameCount(), HeldFrameMax);
  EXPECT_EQ(HeldFrames.dropped, 3);
  EXPECT_EQ(TakeAllHeld(), expected);
  // Taken, the store has room again: the ring goes round.
  EXPECT_TRUE(HoldFrame(reinterpret_cast<const uint8_t*>("again"), 5, 0x31));
  EXPECT_EQ(TakeAllHeld(), (std::vector<Held>{{0x31, "again"}}));
}

// A controller for the data exchange: each poll gets the next answer of the script, the last one
// over and over.
struct DataPeer {
  std::vector<std::string> answers;
  size_t next = 0;
  int polls = 0;
  int data_frames = 0;

  void Attach(ScriptedPeer& peer) {
    // The callback keeps a pointer to this object, which must therefore live as long as frames may
    // still reach the peer.
    peer.on_frame = [this](const PeerFrame& frame) {
      if (frame.control == 0x20) {
        ++data_frames;
      } else if (frame.data == "GG") {
        ++polls;
        // With an empty script the poll is counted but gets no answer, which makes a silent
        // controller.
        if (answers.empty()) return;
        ScriptedPeer::Reply(answers[next]);
        // The index stops at the last answer, so {Refused, GgIdle} refuses once and is idle from
        // then on.
        if (next + 1 < answers.size()) ++next;
      }
    };
  }
};

const uint8_t TypedFrame[] = {SOH, 0x20, 'h', 'i', '\r', ETB};
const std::string GgIdle = Bytes({1, 0x4F, 'G', 'G', 0, 0x17});
const std::string Accepted = Bytes({1, 0x5F, 'X', 'X', 0, 0x17});
const std::string Refused = Bytes({1, 0x5F, 'X', 'X', 3, 0x17});
const std::string Heard = Bytes({1, 0x30, 'h', 'e', 'y', 0x17});
const std::string StationXX = Bytes({1, 0x30, 'X', 'X', ' ', 'a', 'g', 'a', 'i', 'n', 0x0D, 0x17});
// Differs from Accepted in the control byte alone, so only a check of that byte can tell them
// apart.
const std::string StationAck = Bytes({1, 0x30, 'X', 'X', 0, 0x17});
const std::string StationGG = Bytes({1, 0x31, 'G', 'G', 0, 0x17});

TEST_F(ExchangeTest, DataExchangeCountsPollAnswersAndRefusals) {
  struct DataCase {
    const char* name;
    std::vector<std::string> answers;
    int data_frames;
    int polls;  // the closing poll included
  };
  // Ten refusals or idle answers end the exchange, and one closing poll follows. {Refused, GgIdle}
  // makes 1 + 9 + 1 = 11 polls, with the data sent twice. Frames of other kinds do not count: ten
  // StationGG, one Accepted and the closing poll make 12, where counting them would have stopped
  // at 11.
  const std::vector<DataCase> cases = {
      {"accepted at once", {Accepted}, 1, 2},
      {"idle controller until the limit", {GgIdle}, 1, 11},
      {"accepted after three idle answers", {GgIdle, GgIdle, GgIdle, Accepted}, 1, 5},
      {"refused twice, then accepted", {Refused, Refused, Accepted}, 3, 4},
      {"refusals and idle answers share the limit", {Refused, GgIdle}, 2, 11},
      {"other frames change nothing",
       {Heard, Heard, Heard, Heard, Heard, Heard, Heard, Heard, Heard, Heard, Heard, Accepted},
       1,
       13},
      // Only the controller's status frame acknowledges, and only its command reply is the empty
      // poll answer: a station's text that begins the same way is just text.
      {"station text beginning XX is no refusal", {StationXX, Accepted}, 1, 3},
      {"station text XX with a NUL is no acknowledgement", {StationAck, Accepted}, 1, 3},
      {"station text GG with a NUL is no poll answer",
       {StationGG, StationGG, StationGG, StationGG, StationGG, StationGG, StationGG, StationGG,
        StationGG, StationGG, Accepted},
       1,
       12},
  };
  for (const DataCase& c : cases) {
    DataPeer controller;
    controller.answers = c.answers;
    controller.Attach(peer);
    SendDataFrame(TypedFrame);
    EXPECT_EQ(controller.data_frames, c.data_frames) << c.name;
    EXPECT_EQ(controller.polls, c.polls) << c.name;
    // The acknowledgement must not stay behind in RxFrame, where later code could take it for a
    // newly received frame.
    EXPECT_EQ(RxFrame.length, 0) << c.name;
    EXPECT_EQ(RxFrame.data[0], 0) << c.name;
    // The answer to the closing poll may still be waiting, and the next case would read it as its
    // own.
    DrainRx();
  }
}

TEST_F(ExchangeTest, DataExchangeWithASilentControllerEndsTheProgram) {
  DataPeer controller;  // answers nothing
  controller.Attach(peer);
  uint32_t start = PcMillis();
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { SendDataFrame(TypedFrame); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  uint32_t waited = PcMillis() - start;
  EXPECT_GE(waited, 9000u);
  EXPECT_LT(waited, 10000u);
  // Polls without an answer do not use up the limit of ten; here the time without any answer ends
  // the exchange.
  EXPECT_GT(controller.polls, 10);  // polled on all the while
}

TEST_F(ExchangeTest, PollIsTheFiveFixedBytes) {
  SendPoll();
  EXPECT_EQ(HeadlessTakeSent(), Bytes({1, 0x4F, 'G', 'G', 0x17}));
}

TEST_F(ExchangeTest, HostFrameIsSentUpToItsFirstUnescapedEtb) {
  // The DLE at index 3 makes the ETB at index 4 data, so the frame ends at index 6. Seven bytes go
  // out, the DLE among them.
  const uint8_t frame[] = {1, 0x20, 0x61, 0x10, 0x17, 0x62, 0x17, 'n', 'o', 't', 0x17};
  SendHostFrame(frame);
  EXPECT_EQ(HeadlessTakeSent(), Bytes({1, 0x20, 0x61, 0x10, 0x17, 0x62, 0x17}));
}

TEST_F(ExchangeTest, SettleWaitsForThePromptAndForQuiet) {
  struct SettleCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::string>> arrivals;  // ms after the start, bytes
    uint32_t min_ms;
    uint32_t max_ms;
  };
  // A prompt at the end of the text ends the settle at once; without one it takes a quiet mark
  // just past 100 ms with nothing waiting. In the last case "more" arrives at 101 ms, so a second
  // such wait follows and the total passes 200 ms.
  const std::vector<SettleCase> cases = {
      {"prompt waiting", {{0, "PK-232M\r\ncmd:"}}, 0, 2},
      {"two prompts", {{0, "cmd:x\r\ncmd:"}}, 0, 2},
      {"nothing at all", {}, 101, 110},
      {"prompt in pieces", {{0, "RESTART\r"}, {50, "PK-232\r\n"}, {90, "cmd:"}}, 90, 92},
      {"text still coming at the quiet mark", {{0, "abc"}, {101, "more"}}, 200, 210},
  };
  for (const SettleCase& c : cases) {
    uint32_t start = PcMillis();
    for (const auto& [at, bytes] : c.arrivals) {
      // Bytes due at 0 are on the line before Settle starts; the others are scheduled against the
      // same start that the time taken is measured from.
      if (at == 0) {
        HeadlessPeerSend(bytes);
      } else {
        peer.ReplyAt(start + at, bytes);
      }
    }
    Settle();
    uint32_t took = PcMillis() - start;
    EXPECT_GE(took, c.min_ms) << c.name;
    EXPECT_LE(took, c.max_ms) << c.name;
    // Settle also reads away what it waited for, so old text cannot be taken for the start of a
    // host frame.
    EXPECT_EQ(RxGetByte(), -1) << c.name;
  }
}

TEST_F(ExchangeTest, BreakLastsTwoHundredMilliseconds) {
  std::vector<std::pair<bool, uint32_t>> changes;
  HeadlessPeer line;
  line.on_break = [&](bool on) { changes.push_back({on, PcMillis()}); };
  // Takes the place of the fixture's scripted peer, so only the two changes of the break are
  // recorded.
  HeadlessSetPeer(line);
  SendBreak();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].first);
  EXPECT_FALSE(changes[1].first);
  EXPECT_GE(changes[1].second - changes[0].second, 200u);
  EXPECT_LT(changes[1].second - changes[0].second, 205u);
}

TEST_F(ExchangeTest, DelayIsAMinimumOnTheClock) {
  // 70000 does not fit in 16 bits; a count cut to that size would wait only 70000 - 65536 = 4464
  // ms.
  for (uint32_t ms : {1u, 5u, 150u, 70000u}) {
    uint32_t start = PcMillis();
    DelayMs(ms);
    EXPECT_GE(PcMillis() - start, ms);
    EXPECT_LE(PcMillis() - start, ms + 1);
  }
}

TEST_F(ExchangeTest, WaitsHoldAcrossTheWrapOfTheClock) {
  // Both starts lie 16 ms before a wrap, one of the full 32 bits and one of the low 16. From
  // 0xFFFFFFF0 the delay ends at 0x54, and the unsigned difference is still 100.
  for (uint32_t begin : {0xFFFFFFF0u, 0x0000FFF0u}) {
    HeadlessSetMillis(begin);
    DelayMs(100);
    EXPECT_EQ(PcMillis() - begin, 100u) << begin;
    uint32_t start = PcMillis();
    WaitForFrame(300);
    EXPECT_EQ(PcMillis() - start, 300u) << begin;
  }
}

TEST_F(ExchangeTest, WaitForFrameEndsEarlyWhenAFrameArrives) {
  uint32_t start = PcMillis();
  peer.ReplyAt(start + 40, GgIdle);
  WaitForFrame(300);
  EXPECT_EQ(PcMillis() - start, 40u);
  WaitForFrame(300);  // the frame is still waiting: no time passes
  EXPECT_EQ(PcMillis() - start, 40u);
  // With the frame gone the next wait runs its full length, so the clock ends at 40 + 300 = 340
  // ms.
  DrainRx();
  WaitForFrame(300);
  EXPECT_EQ(PcMillis() - start, 340u);
}

TEST_F(ExchangeTest, LinkAbortRestoresEverythingAndEndsWithCodeThree) {
  // Scrollback memory, an open window and a hidden cursor are set up first, so that the checks
  // below can see the abort undo each of them.
  ScrollBackAllocate(20);
  ScreenInit(0x07, false);
  WinOpen(5, 5, 3, 20, 1, 0x1F, 0x1F);
  VidSetCursorShape(CursorHidden);
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { LinkAbort(); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINK ERROR...Program Abort");
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ScrollBackStore.lines, nullptr);
  EXPECT_FALSE(PcSerialIsOpen());
  EXPECT_EQ(WinCount(), 0);
  EXPECT_EQ(VideoPage().cursor_shape, CursorUnderline);
}

}  // namespace
