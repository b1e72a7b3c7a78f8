// The client's side of a network serial port, bytes only: the telnet offer, how the server's first
// bytes decide raw or telnet, the COM-PORT-OPTION requests, IAC doubled both ways, sequences split
// over reads, a server that refuses, stalls, echoes or sends options nobody asked for.

#include "pc/rfc2217.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string IAC = "\xFF";
const std::string SB = IAC + "\xFA";
const std::string SE = IAC + "\xF0";
const std::string WILL = IAC + "\xFB";
const std::string WONT = IAC + "\xFC";
const std::string DO = IAC + "\xFD";
const std::string DONT = IAC + "\xFE";
const std::string Binary = std::string(1, '\0');
const std::string Sga = "\x03";
const std::string ComPort = "\x2C";

std::string Request(const std::string& code_and_value) {
  return SB + ComPort + code_and_value + SE;
}

// What an RFC 2217 server answers to the offer.
const std::string Accept = DO + Binary + WILL + Binary + DO + Sga + WILL + Sga + DO + ComPort;
// The requests that follow the acceptance at 9600 baud.
const std::string LineRequests = Request(std::string("\x01\x00\x00\x25\x80", 5)) +
                                 Request("\x02\x08") + Request("\x03\x01") + Request("\x04\x01") +
                                 Request("\x05\x01") + Request("\x05\x08") + Request("\x05\x0B");

struct LinkFixture {
  ComLink* link = ComLinkCreate(9600);
  ~LinkFixture() { ComLinkDestroy(link); }
  LinkFixture() = default;
  LinkFixture(const LinkFixture&) = delete;
  LinkFixture& operator=(const LinkFixture&) = delete;

  void Server(const std::string& bytes) {
    ComLinkFromServer(link, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void Program(const std::string& bytes) {
    ComLinkToServer(link, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::string Line() {
    std::string out;
    ComLinkTakeLine(link, &out);
    return out;
  }
  std::string Sent() {
    std::string out;
    ComLinkTakeServer(link, &out);
    return out;
  }
  // The offer taken, the server's acceptance given and the requests it brings taken.
  void Negotiated() {
    Sent();
    Server(Accept);
    Sent();
  }
};

TEST(ComLink, OffersTelnetAndWaitsForTheServer) {
  LinkFixture f;
  EXPECT_EQ(f.Sent(), WILL + Binary + DO + Binary + WILL + Sga + DO + Sga + WILL + ComPort);
  EXPECT_EQ(ComLinkModeOf(f.link), ComLinkDeciding);
  f.Program("*");  // held: whether it goes out as telnet or raw is not known yet
  EXPECT_EQ(f.Sent(), "");
}

TEST(ComLink, AcceptedComPortSetsTheLineOnceAndTakesTheServersAnswers) {
  LinkFixture f;
  f.Sent();
  f.Program(std::string("\x01\xFF", 2));  // waited for the decision
  f.Server(Accept);
  EXPECT_EQ(ComLinkModeOf(f.link), ComLinkTelnet);
  EXPECT_EQ(ComLinkPortState(f.link), ComPortOn);
  // The answers to the offer are not answered again; the line is set before the held bytes go,
  // 255 doubled.
  EXPECT_EQ(f.Sent(), LineRequests + std::string("\x01", 1) + IAC + IAC);
  EXPECT_EQ(ComLinkServerBaud(f.link), 0);
  f.Server(Request(std::string("\x65\x00\x00\x25\x80", 5)) + Request("\x66\x08"));
  EXPECT_EQ(ComLinkServerBaud(f.link), 9600);
  EXPECT_EQ(f.Sent(), "");
  EXPECT_EQ(f.Line(), "");
}

TEST(ComLink, RateAndBreakGoToTheServer) {
  LinkFixture f;
  f.Negotiated();
  EXPECT_EQ(ComLinkSetBaud(f.link, 4800), 0);
  EXPECT_EQ(f.Sent(), Request(std::string("\x01\x00\x00\x12\xC0", 5)));
  // A value byte 255 is doubled inside the subnegotiation too.
  EXPECT_EQ(ComLinkSetBaud(f.link, 0x0100FF), 0);
  EXPECT_EQ(f.Sent(), Request(std::string("\x01\x00\x01\x00", 4) + IAC + IAC));
  EXPECT_EQ(ComLinkBreak(f.link, true), 0);
  EXPECT_EQ(ComLinkBreak(f.link, false), 0);
  EXPECT_EQ(f.Sent(), Request("\x05\x05") + Request("\x05\x06"));
  EXPECT_EQ(ComLinkSetBaud(f.link, 0), -1);
  EXPECT_EQ(ComLinkSetBaud(f.link, -9600), -1);
  EXPECT_EQ(f.Sent(), "");
  f.Server(Request(std::string("\x65\x00\x00\x12\xC0", 5)));
  EXPECT_EQ(ComLinkServerBaud(f.link), 4800);
  f.Server(Request(std::string("\x65\x00\x00", 3)));  // short: ignored
  EXPECT_EQ(ComLinkServerBaud(f.link), 4800);
}

TEST(ComLink, DataByte255IsDoubledBothWays) {
  LinkFixture f;
  f.Negotiated();
  f.Program(std::string("\x01\xFF\x17\xFF\xFF", 5));
  EXPECT_EQ(f.Sent(), std::string("\x01", 1) + IAC + IAC + "\x17" + IAC + IAC + IAC + IAC);
  f.Server(std::string("a") + IAC + IAC + "b" + IAC + IAC + IAC + IAC);
  EXPECT_EQ(f.Line(), std::string("a\xFF"
                                  "b\xFF\xFF",
                                  5));
}

TEST(ComLink, SequencesSplitOverReadsComeOutAsWhole) {
  const std::string stream = Accept + "cmd:" + IAC + IAC +
                             Request(std::string("\x65\x00\x00\x4B\x00", 5)) + WILL + "\x63" + "x" +
                             IAC + IAC + "y" + SB + "\x63zz" + SE + "end";
  LinkFixture whole;
  whole.Sent();
  whole.Server(stream);
  const std::string line = whole.Line();
  const std::string sent = whole.Sent();
  EXPECT_EQ(line, std::string("cmd:\xFFx\xFFyend"));
  EXPECT_EQ(ComLinkServerBaud(whole.link), 19200);
  for (size_t piece : {1u, 2u, 3u, 5u, 7u}) {
    LinkFixture f;
    f.Sent();
    for (size_t at = 0; at < stream.size(); at += piece) f.Server(stream.substr(at, piece));
    EXPECT_EQ(f.Line(), line) << "pieces of " << piece;
    EXPECT_EQ(f.Sent(), sent) << "pieces of " << piece;
    EXPECT_EQ(ComLinkServerBaud(f.link), 19200) << "pieces of " << piece;
  }
}

TEST(ComLink, RefusedComPortKeepsTelnetFramingWithoutPortControl) {
  LinkFixture f;
  f.Sent();
  f.Server(DO + Binary + WILL + Binary + DONT + ComPort);
  EXPECT_EQ(ComLinkModeOf(f.link), ComLinkTelnet);
  EXPECT_EQ(ComLinkPortState(f.link), ComPortNone);
  EXPECT_EQ(f.Sent(), "");
  EXPECT_EQ(ComLinkSetBaud(f.link, 4800), -1);
  EXPECT_EQ(ComLinkBreak(f.link, true), -1);
  EXPECT_EQ(f.Sent(), "");
  f.Program("\xFF");
  EXPECT_EQ(f.Sent(), IAC + IAC);
  // A later DO is a change of mind the server may make: agreed to, and the line set then, at the
  // rate asked for meanwhile.
  f.Server(DO + ComPort);
  EXPECT_EQ(ComLinkPortState(f.link), ComPortOn);
  EXPECT_EQ(f.Sent(), WILL + ComPort + Request(std::string("\x01\x00\x00\x12\xC0", 5)) +
                          LineRequests.substr(10));
}

TEST(ComLink, RawServersAreToldByTheirFirstByteOrTheirSilence) {
  struct Case {
    const char* name;
    std::string server;  // what the server sends before the owner stops waiting
    bool quiet;          // the owner gave up waiting
    std::string line;    // the line data, nothing of it lost
  } cases[] = {
      {"prompt", "cmd:\xFF", false, "cmd:\xFF"},
      {"silence", "", true, ""},
      // A raw line that echoes the offer is no telnet server: the echo is line data.
      {"echo", WILL + Binary + DO + Binary + WILL + Sga, true,
       WILL + Binary + DO + Binary + WILL + Sga},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    f.Sent();
    f.Program("*");
    f.Server(c.server);
    if (c.quiet) {
      EXPECT_EQ(ComLinkModeOf(f.link), ComLinkDeciding) << c.name;
      ComLinkQuiet(f.link);
    }
    EXPECT_EQ(ComLinkModeOf(f.link), ComLinkRaw) << c.name;
    EXPECT_EQ(f.Line(), c.line) << c.name;
    EXPECT_EQ(f.Sent(), "*") << c.name;
    f.Program("\xFF");
    EXPECT_EQ(f.Sent(), "\xFF") << c.name;
    f.Server(IAC + IAC);
    EXPECT_EQ(f.Line(), IAC + IAC) << c.name;
    EXPECT_EQ(ComLinkSetBaud(f.link, 4800), -1) << c.name;
    EXPECT_EQ(ComLinkBreak(f.link, true), -1) << c.name;
    EXPECT_EQ(f.Sent(), "") << c.name;
  }
}

TEST(ComLink, OptionsNobodyAskedForAreRefusedAndTheDataAroundThemKept) {
  LinkFixture f;
  f.Negotiated();
  f.Server("a" + WILL + "\x63" + "b" + DO + "\x4D" + "c" + SB + "\x63junk" + SE + "d" + IAC +
           "\xF1" + "e" + Request("\x77\x01\x02") + Request("") + "f" + IAC + "\x10" + "g");
  EXPECT_EQ(f.Line().substr(0, 6), "abcdef");
  EXPECT_EQ(f.Sent(), DONT + "\x63" + WONT + "\x4D");
  // The link still works afterwards.
  f.Server("z" + IAC + IAC);
  EXPECT_EQ(f.Line(), "z\xFF");
  EXPECT_EQ(ComLinkSetBaud(f.link, 1200), 0);
  EXPECT_EQ(f.Sent(), Request(std::string("\x01\x00\x00\x04\xB0", 5)));
}

TEST(ComLink, ServerThatStallsBeforeComPortGetsTheLatestRateWhenItAccepts) {
  LinkFixture f;
  f.Sent();
  f.Server(DO + Binary);  // and nothing more for now
  EXPECT_EQ(ComLinkModeOf(f.link), ComLinkTelnet);
  EXPECT_EQ(ComLinkPortState(f.link), ComPortNone);
  EXPECT_EQ(ComLinkSetBaud(f.link, 2400), -1);  // not yet
  EXPECT_EQ(ComLinkBreak(f.link, true), -1);
  EXPECT_EQ(f.Sent(), "");
  f.Server(DO + ComPort);
  EXPECT_EQ(f.Sent().substr(0, 10), Request(std::string("\x01\x00\x00\x09\x60", 5)));
}

TEST(ComLink, ConnectionClosedMidSequenceKeepsWhatCameBefore) {
  const std::string cuts[] = {IAC, SB + ComPort + "\x65\x00", SB + ComPort + "\x65" + IAC, WILL};
  for (const std::string& cut : cuts) {
    LinkFixture f;
    f.Negotiated();
    f.Server("data" + cut);
    EXPECT_EQ(f.Line(), "data");
    // The fixture's link is destroyed with the sequence open: nothing leaks, nothing is read.
  }
  LinkFixture deciding;
  deciding.Server(IAC);
  EXPECT_EQ(ComLinkModeOf(deciding.link), ComLinkDeciding);
}

}  // namespace
