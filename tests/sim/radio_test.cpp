// The radio modes: what OP reports in each, transmit and receive, the paced echo of what the
// program sends, an AMTOR ARQ contact with its changeovers, text received from the air, and the
// signal identification.

#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

std::string Op(SimFixture& f) {
  return f.Command("OP").substr(2);
}

// Runs the clock on for ms and returns everything sent meanwhile.
std::string After(SimFixture& f, uint32_t ms) {
  f.Advance(ms);
  return f.Take();
}

TEST(SimRadio, OpmodeInEveryMode) {
  struct Case {
    const char* command;
    const char* opmode;
  };
  const Case cases[] = {
      {"PA", "PA"},   {"BA", "BAR"},  {"AS", "ASR"},  {"MO", "MOR18"},
      {"AM", "AM0R"}, {"AL", "AL0R"}, {"FE", "FE4S"},
  };
  for (const Case& c : cases) {
    SimFixture f(SimHostMode);
    EXPECT_EQ(f.Command(c.command), Status(c.command, 0));
    EXPECT_EQ(Op(f), c.opmode) << c.command;
  }
}

TEST(SimRadio, TransmitAndReceiveWhereTheModeHasThem) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("XM"), Status("XM", 18)) << "not in packet";
  EXPECT_EQ(f.Command("RC"), Status("RC", 18));
  EXPECT_EQ(f.Command("LO"), Status("LO", 18));
  for (const char* mode : {"BA", "AS", "MO"}) {
    EXPECT_EQ(f.Command(mode), Status(mode, 0));
    EXPECT_EQ(f.Command("XM"), Status("XM", 0));
    EXPECT_EQ(Op(f).substr(2, 1), "S") << mode;
    EXPECT_EQ(f.Command("RC"), Status("RC", 0));
    EXPECT_EQ(Op(f).substr(2, 1), "R") << mode;
    EXPECT_EQ(f.Command("LO"), Status("LO", 0));
    EXPECT_EQ(f.Command("NX"), Status("NX", 0));
  }
  EXPECT_EQ(f.Command("MP25"), Status("MP", 0));
  EXPECT_EQ(f.Command("XM"), Status("XM", 0));
  EXPECT_EQ(Op(f), "MOS25") << "sending at MSPEED";
  EXPECT_EQ(f.Command("BAX"), Status("BA", 2)) << "a mode command takes no argument";
}

TEST(SimRadio, TransmittedTextIsEchoedAtTheLinePace) {
  SimFixture f(SimHostMode);
  f.Command("BA");  // 45 baud: six characters a second
  const std::string text = "RYRY CQ CQ DE SIM\r\n";
  f.Send(Block(0x20, text));
  EXPECT_EQ(f.Poll().data, Status("XX", 0));
  f.Advance(3000);
  EXPECT_EQ(f.PolledText(0x2F), "") << "held while receiving";

  EXPECT_EQ(f.Command("XM"), Status("XM", 0));
  f.Advance(1000);
  std::string early = f.PolledText(0x2F);
  EXPECT_GE(early.size(), 4u);
  EXPECT_LE(early.size(), 8u);
  f.Advance(4000);
  EXPECT_EQ(early + f.PolledText(0x2F), text);

  // With ALFRTTY on (as at power-on) a line feed follows every carriage return; off, not.
  f.Send(Block(0x20, "AB\r"));
  f.Advance(2000);
  EXPECT_EQ(f.PolledText(0x2F), "AB\r\n");
  EXPECT_EQ(f.Command("ARN"), Status("AR", 0));
  f.Send(Block(0x20, "CD\r"));
  f.Advance(2000);
  EXPECT_EQ(f.PolledText(0x2F), "CD\r");

  // TCLEAR throws away what was not sent yet.
  f.Send(Block(0x20, "THIS IS NEVER SENT"));
  f.PollAll();
  EXPECT_EQ(f.Command("TC"), Status("TC", 0));
  f.Advance(3000);
  EXPECT_EQ(f.PolledText(0x2F), "");
}

TEST(SimRadio, AFullTransmitBufferRefusesData) {
  SimFixture f(SimHostMode);
  f.Command("AS");
  const std::string block(1000, 'x');
  for (int i = 0; i < 4; ++i) {
    f.Send(Block(0x20, block));
    EXPECT_EQ(f.Poll().data, Status("XX", 0)) << i;
  }
  f.Send(Block(0x20, block));
  WireFrame refused = f.Poll();
  EXPECT_EQ(refused.data.substr(0, 2), "XX");
  EXPECT_NE(refused.data[2], '\0');
}

TEST(SimRadio, ArqContactPhasesTrafficAndChangesOver) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("AM"), Status("AM", 0));
  EXPECT_EQ(f.Reply(0x40, "AC"), Status("AC", 3));
  EXPECT_EQ(f.Reply(0x40, "ACAB1D"), Status("AC", 1));
  EXPECT_EQ(f.Reply(0x40, "ACKSIM"), Status("AC", 0));
  EXPECT_EQ(Op(f), "AC1S") << "phasing";
  f.Advance(3100);
  EXPECT_EQ(Op(f), "AC3S") << "linked, nothing to send: idle";

  f.Send(Block(0x20, "GM ERIK +?"));
  f.PollAll();
  std::string states, echoed, received;
  for (int i = 0; i < 300; ++i) {
    f.Advance(100);
    std::string op = Op(f);
    std::string mark = op.substr(2, 2);
    if (states.size() < 2 || states.substr(states.size() - 2) != mark) states += mark;
    for (const WireFrame& frame : f.PollAll()) {
      if (frame.control == 0x2F) echoed += frame.data;
      if (frame.control == 0x30) received += frame.data;
    }
  }
  EXPECT_EQ(echoed, "GM ERIK +?");
  EXPECT_NE(received.find("+?"), std::string::npos) << "the partner hands back";
  // Traffic sending, the changeover, the partner's traffic while we receive, and back to us.
  size_t sending = states.find("4S");
  size_t over = states.find("2", sending);
  size_t receiving = states.find("4R", over);
  size_t back = states.find("S", receiving);
  EXPECT_NE(sending, std::string::npos) << states;
  EXPECT_NE(over, std::string::npos) << states;
  EXPECT_NE(receiving, std::string::npos) << states;
  EXPECT_NE(back, std::string::npos) << states;
}

// A linked ARQ contact with nothing to send yet.
void LinkArq(SimFixture& f) {
  f.Command("AM");
  f.Reply(0x40, "ACKSIM");
  f.Advance(3100);
  ASSERT_EQ(Op(f), "AC3S");
}

// Runs the contact for ms, polling as the program does; the text echoed and received.
void RunArq(SimFixture& f, uint32_t ms, std::string* echoed, std::string* received) {
  for (uint32_t t = 0; t < ms; t += 100) {
    f.Advance(100);
    for (const WireFrame& frame : f.PollAll()) {
      if (frame.control == 0x2F) *echoed += frame.data;
      if (frame.control == 0x30) *received += frame.data;
    }
  }
}

TEST(SimRadio, ChangeoverWhereverThePlusAndQuestionMarkFall) {
  // The echo goes out in pieces of three or four characters: these put "+?" inside a piece, at
  // its end, and across two pieces; the last two send it in two blocks of their own.
  const std::vector<std::vector<std::string>> cases = {
      {"AB+?"},      {"ABC+?"}, {"AB +?"},     {"ABCDEF+?"},
      {"ABCDEFG+?"}, {"+?"},    {"ABC+", "?"}, {"+", "?"},
  };
  for (const std::vector<std::string>& blocks : cases) {
    SimFixture f(SimHostMode);
    LinkArq(f);
    std::string sent, echoed, received;
    for (const std::string& block : blocks) {
      f.Send(Block(0x20, block));
      sent += block;
      RunArq(f, 2000, &echoed, &received);
    }
    RunArq(f, 30000, &echoed, &received);
    EXPECT_EQ(echoed.substr(0, sent.size()), sent) << sent;
    EXPECT_NE(received.find("+?"), std::string::npos) << sent << ": the partner never had a turn";
  }
}

TEST(SimRadio, TextAfterTheChangeoverWaitsForOurNextTurn) {
  SimFixture f(SimHostMode);
  LinkArq(f);
  f.Send(Block(0x20, "AB +?CD"));
  std::string echoed, received;
  RunArq(f, 1500, &echoed, &received);
  EXPECT_EQ(echoed, "AB +?") << "the changeover stops our sending";
  // The partner talks and hands back; then the rest goes out.
  for (int i = 0; i < 100 && echoed.size() < 7; ++i) RunArq(f, 1000, &echoed, &received);
  EXPECT_EQ(echoed, "AB +?CD");
  EXPECT_NE(received.find("+?"), std::string::npos);
}

TEST(SimRadio, TextTypedWhilePhasingWaitsForTheLink) {
  SimFixture f(SimHostMode);
  f.Command("AM");
  f.Reply(0x40, "ACKSIM");
  f.Send(Block(0x20, "QRV? "));
  f.Advance(2500);
  EXPECT_EQ(f.PolledText(0x2F), "") << "nothing goes out before the link is up";
  EXPECT_EQ(Op(f), "AC1S");
  f.Advance(3000);
  EXPECT_EQ(f.PolledText(0x2F), "QRV? ");
}

TEST(SimRadio, BreakingInWithAchgTakesOverWithoutDroppingToStandby) {
  SimFixture f(SimHostMode);
  f.Command("AM");
  f.Reply(0x40, "ACKSIM");
  f.Advance(3100);
  f.Send(Block(0x20, "+?"));
  std::string op;
  for (int i = 0; i < 100 && (op = Op(f)).substr(3, 1) != "R"; ++i) f.Advance(100);
  ASSERT_EQ(op.substr(3, 1), "R") << "the partner has the turn";
  EXPECT_EQ(f.Command("AG"), Status("AG", 0));
  std::string states;
  for (int i = 0; i < 20; ++i) {
    f.Advance(100);
    states += Op(f).substr(2, 1);
    f.PollAll();
  }
  EXPECT_EQ(states.find('0'), std::string::npos) << states;
  EXPECT_EQ(Op(f).substr(0, 2), "AC");
  EXPECT_EQ(Op(f).substr(3, 1), "S") << "our turn after the break-in";
}

TEST(SimRadio, AnUnansweredArqCallFallsBackToStandby) {
  SimFixture f(SimHostMode);
  f.Command("AM");
  EXPECT_EQ(f.Reply(0x40, "ACABCD"), Status("AC", 0));
  f.Advance(5000);
  EXPECT_EQ(Op(f), "AC1S");
  f.Advance(8000);
  EXPECT_EQ(Op(f), "AM0R");
  EXPECT_EQ(f.Command("AG"), Status("AG", 18));
}

TEST(SimRadio, DisconnectEndsAnArqContact) {
  SimFixture f(SimHostMode);
  f.Command("AM");
  f.Reply(0x40, "ACKSIM");
  f.Advance(3100);
  EXPECT_EQ(Op(f), "AC3S");
  EXPECT_EQ(f.Command("DI"), Status("DI", 0));
  EXPECT_EQ(Op(f), "AM0R");
  EXPECT_EQ(f.Command("DI"), Status("DI", 13)) << "no contact left: as on a free packet channel";
}

TEST(SimRadio, ReceivedTextFromTheAir) {
  struct Case {
    const char* mode;
    const char* contains;
  };
  const Case cases[] = {
      {"BA", "KD9SIM"}, {"AS", "WB4SIM"}, {"MO", "SIM"}, {"AM", "SIM"}, {"AL", "SK"},
  };
  for (const Case& c : cases) {
    SimFixture f(SimHostMode, 10);
    f.Command(c.mode);
    std::string text;
    bool op_moved = false;
    std::string first_op = Op(f);
    for (int i = 0; i < 60; ++i) {
      f.Advance(1000);
      if (Op(f) != first_op) op_moved = true;
      text += f.PolledText(0x30);
    }
    EXPECT_NE(text.find(c.contains), std::string::npos) << c.mode << ": " << text;
    if (std::string(c.mode) == "AM" || std::string(c.mode) == "AL" || std::string(c.mode) == "MO") {
      EXPECT_TRUE(op_moved) << c.mode << " reports the reception in OP";
    }
  }
  SimFixture quiet(SimHostMode, 0);
  quiet.Command("BA");
  quiet.Advance(120000);
  EXPECT_EQ(quiet.PolledText(0x30), "");
}

// A half-duplex radio hears nothing while it transmits: once the program switches to transmit in
// the middle of a bulletin, no more received text arrives until it is back on receive.
TEST(SimRadio, NothingIsReceivedWhileTransmitting) {
  SimFixture f(SimHostMode, 10);
  f.Command("BA");
  std::string text;
  for (int i = 0; i < 60 && text.empty(); ++i) {
    f.Advance(1000);
    text += f.PolledText(0x30);
  }
  ASSERT_FALSE(text.empty()) << "no reception started";
  f.Command("XM");
  f.PolledText(0x30);  // what was already waiting
  f.Advance(30000);
  EXPECT_EQ(f.PolledText(0x30), "");
  f.Command("RC");
  std::string after;
  for (int i = 0; i < 120 && after.empty(); ++i) {
    f.Advance(1000);
    after += f.PolledText(0x30);
  }
  EXPECT_FALSE(after.empty()) << "reception did not come back on receive";
}

TEST(SimRadio, MorseReportsTheReceivedSpeedInTwoDigits) {
  SimFixture f(SimHostMode, 10);
  f.Command("MO");
  for (int i = 0; i < 60; ++i) {
    f.Advance(1000);
    std::string op = Op(f);
    ASSERT_EQ(op.size(), 5u) << op;
    int wpm = (op[3] - '0') * 10 + (op[4] - '0');
    EXPECT_GE(wpm, 5);
    EXPECT_LE(wpm, 99);
    f.PollAll();
  }
}

// The program's signal screen: SI, then polls, showing every frame but the poll answer.
std::string WatchSignal(SimFixture& f, uint32_t ms) {
  std::string shown;
  for (uint32_t t = 0; t < ms; t += 100) {
    f.Advance(100);
    for (const WireFrame& frame : f.PollAll()) shown += frame.data;
  }
  return shown;
}

TEST(SimRadio, SignalIdentificationSettlesAndHandsOverEachMode) {
  struct Case {
    const char* signal;
    const char* finding;  // in the settled report
    const char* rxrev;    // the RX query's answer
    const char* opmode;   // OP right after OK
    const char* rate;     // the query the program makes for the mode, and its answer
    const char* answer;
    bool dumb;         // the program hands over to its dumb terminal (HO N)
    const char* text;  // in what then arrives; "" for nothing
  };
  const Case cases[] = {
      {"BAUDOT", "BAUDOT 45 BAUD", "RXN", "BAR", "RB", "RB45", false, "DE KD9SIM"},
      {"ASCII", "ASCII 110 BAUD, REVERSE", "RXY", "ASR", "AB", "AB110", false, "WB4SIM"},
      {"MORSE", "MORSE 18 WPM", "RXN", "MOR18", "MP", "MP18", false, "DE N0SIM"},
      {"ARQ", "AMTOR ARQ", "RXN", "AL0R", "", "", false, "SKED TOMORROW"},
      {"FEC", "AMTOR FEC", "RXN", "AM0R", "", "", false, "DE SIMFEC"},
      {"NAVTEX", "NAVTEX 100 BAUD", "RXN", "NAR", "", "", true, "ZCZC SA42\r\n"},
      {"TDM", "TDM 96 BAUD", "RXN", "TVR", "", "", true, "DE SIMTDM"},
      {"FAX", "FAX 120 LPM", "RXN", "FAR", "", "", true, ""},
  };
  for (const Case& c : cases) {
    SimFixture f(SimHostMode);  // no spontaneous traffic: what comes is the signal's
    ASSERT_EQ(SimChooseSignal(f.sim, c.signal), 0);
    EXPECT_EQ(f.Command("SI"), Status("SI", 0));
    std::string first = WatchSignal(f, 2000);
    EXPECT_FALSE(first.empty()) << c.signal << ": no report";
    EXPECT_EQ(first.find(c.finding), std::string::npos) << c.signal << ": settled at once";
    EXPECT_EQ(f.Command("WIY"), Status("WI", 0)) << "wide shift toggled while watching";
    EXPECT_EQ(f.Command("WIN"), Status("WI", 0));
    std::string later = WatchSignal(f, 8000);
    size_t found = later.find(c.finding);
    EXPECT_NE(found, std::string::npos) << c.signal << ": " << later;
    EXPECT_NE(later.find(c.finding, found + 1), std::string::npos) << "the finding is repeated";
    EXPECT_EQ(later.find("GG"), std::string::npos) << "poll answers are not reports";

    EXPECT_EQ(f.Command("OK"), Status("OK", 0)) << c.signal;
    EXPECT_EQ(f.Command("RX"), c.rxrev) << c.signal;
    EXPECT_EQ(Op(f), c.opmode) << c.signal;
    if (*c.rate != '\0') {
      EXPECT_EQ(f.Command(c.rate), c.answer) << c.signal;
    }

    std::string text;
    if (c.dumb) {
      f.Send(Block(0x4F, "HON"));
      EXPECT_EQ(f.Take(), "\r\ncmd:");
      text = After(f, 30000);
      EXPECT_EQ(text.find('\x01'), std::string::npos) << c.signal << ": plain text, no blocks";
      if (*c.text != '\0') {
        EXPECT_EQ(text.substr(0, 2), "\r\n") << "from a fresh line";
      }
    } else {
      text = WatchSignal(f, 30000);
    }
    if (*c.text == '\0') {
      EXPECT_EQ(text, "") << c.signal;
    } else {
      EXPECT_NE(text.find(c.text), std::string::npos) << c.signal << ": " << text;
    }
  }
}

TEST(SimRadio, SignalIdentificationFindsTheSignalsInTurnAndNothingBeforeItSettles) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("OK"), Status("OK", 18)) << "not identifying";
  const char* const opmodes[] = {"BAR", "ASR", "MOR18", "AL0R", "AM0R", "NAR", "TVR", "FAR", "BAR"};
  for (const char* opmode : opmodes) {
    f.Command("SI");
    EXPECT_EQ(Op(f), "SI");
    WatchSignal(f, 5000);
    f.Command("OK");
    EXPECT_EQ(Op(f), opmode);
  }
  // OK before the finding: nothing is taken, the controller is back in packet.
  EXPECT_EQ(f.Command("RB50"), Status("RB", 0));
  f.Command("SI");
  WatchSignal(f, 1000);
  EXPECT_EQ(f.Command("OK"), Status("OK", 0));
  EXPECT_EQ(Op(f), "PA");
  EXPECT_EQ(f.Command("RB"), "RB50");
  EXPECT_EQ(SimChooseSignal(f.sim, "SSTV"), -1);
}

}  // namespace
