// The client's link against the simulated controller's port layer, byte for byte with no socket:
// the negotiation settles with COM-PORT-OPTION on, the server takes the rate and BREAK, and data
// with 255 in it crosses both ways intact.

#include <gtest/gtest.h>

#include <string>

#include "pc/rfc2217.h"
#include "sim/net/net_port.h"

namespace {

// Joins a client link to a simulated controller port in memory and checks that settings, a break
// and data cross between them. The port's hooks record what it passes on, while its bytes for the
// client wait in to_client until Settle carries them over. Each request in the test therefore
// needs a Settle before its effect can be checked.
struct Pair {
  ComLink* link = ComLinkCreate(9600);
  NetPort* port = nullptr;
  std::string at_controller;
  std::string to_client;
  int breaks = 0;
  int server_rate = 0;

  Pair() {
    NetPortHooks hooks;
    // The hooks keep this address, so a Pair must stay where it was built; copying is deleted for
    // that reason, and because two destructors would free the same handles.
    hooks.ctx = this;
    hooks.data = [](const uint8_t* b, size_t n, void* ctx) {
      static_cast<Pair*>(ctx)->at_controller.append(reinterpret_cast<const char*>(b), n);
    };
    hooks.send = [](const uint8_t* b, size_t n, void* ctx) {
      static_cast<Pair*>(ctx)->to_client.append(reinterpret_cast<const char*>(b), n);
    };
    hooks.baud = [](int rate, void* ctx) { static_cast<Pair*>(ctx)->server_rate = rate; };
    hooks.line_break = [](void* ctx) { ++static_cast<Pair*>(ctx)->breaks; };
    // Starts at 1200 against the link's 9600, so a later 9600 must have come from the client.
    port = NetPortCreate(hooks, 1200);
  }
  ~Pair() {
    ComLinkDestroy(link);
    NetPortDestroy(port);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  // Moves bytes both ways until neither side has more to say.
  void Settle() {
    for (int pass = 0; pass < 20; ++pass) {
      std::string out;
      ComLinkTakeServer(link, &out);
      NetPortFromClient(port, reinterpret_cast<const uint8_t*>(out.data()), out.size());
      std::string back;
      // Emptied before the client reads, so bytes the port sends later wait for the next pass.
      back.swap(to_client);
      ComLinkFromServer(link, reinterpret_cast<const uint8_t*>(back.data()), back.size());
      // An answer the client makes to back is only collected on the next pass, so one wholly
      // silent pass is needed to finish.
      if (out.empty() && back.empty()) return;
    }
    ADD_FAILURE() << "the two sides never stopped negotiating";
  }
  std::string Line() {
    std::string line;
    ComLinkTakeLine(link, &line);
    return line;
  }
};

TEST(ComLinkAtNetPort, NegotiatesTheLineAndPassesRateBreakAndData) {
  Pair p;
  p.Settle();
  EXPECT_EQ(ComLinkModeOf(p.link), ComLinkTelnet);
  EXPECT_EQ(ComLinkPortState(p.link), ComPortOn);
  EXPECT_TRUE(NetPortComPort(p.port));
  EXPECT_EQ(p.server_rate, 9600);
  EXPECT_EQ(ComLinkServerBaud(p.link), 9600);

  EXPECT_EQ(ComLinkSetBaud(p.link, 4800), 0);
  p.Settle();
  EXPECT_EQ(NetPortBaud(p.port), 4800);
  EXPECT_EQ(ComLinkServerBaud(p.link), 4800);

  EXPECT_EQ(ComLinkBreak(p.link, true), 0);
  EXPECT_EQ(ComLinkBreak(p.link, false), 0);
  p.Settle();
  EXPECT_EQ(p.breaks, 1);

  // Telnet doubles a 255 in data, so these 7 bytes with three 255s travel as 10, and the adjacent
  // pair must still arrive as two.
  const std::string frame("\x01\x4F\xFF\xFF\x10\xFF\x17", 7);
  ComLinkToServer(p.link, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  p.Settle();
  EXPECT_EQ(p.at_controller, frame);
  NetPortToClient(p.port, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  p.Settle();
  EXPECT_EQ(p.Line(), frame);
}

}  // namespace
