// The serial port over TCP, without a socket: raw bytes, the switch to telnet on a first IAC, the
// option negotiation, every COM-PORT-OPTION request with its answer, BREAK, flow suspension and
// purging, and IAC doubled in data and inside subnegotiations.

#include "sim/net/net_port.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These are plain char so that the brace lists below can build a std::string from them without a
// narrowing conversion.
constexpr char IAC = '\xFF';
constexpr char SB = '\xFA';
constexpr char SE = '\xF0';
constexpr char WILL = '\xFB';
constexpr char WONT = '\xFC';
constexpr char DO = '\xFD';
constexpr char ComPort = 44;

// One port with recording hooks: whatever the port passes on lands in the strings and counters
// here. Tests feed bytes in through Client and Controller, then read what came out on the other
// side.
struct PortFixture {
  NetPort* port = nullptr;
  std::string to_controller;
  std::string to_client;
  int baud_calls = 0, last_baud = 0, breaks = 0, purges = 0;

  PortFixture() {
    // The lambdas capture nothing, so each finds its fixture through ctx, which must point at a
    // living PortFixture as long as the port can call a hook.
    NetPortHooks hooks;
    hooks.ctx = this;
    hooks.data = [](const uint8_t* b, size_t n, void* ctx) {
      static_cast<PortFixture*>(ctx)->to_controller.append(reinterpret_cast<const char*>(b), n);
    };
    hooks.send = [](const uint8_t* b, size_t n, void* ctx) {
      static_cast<PortFixture*>(ctx)->to_client.append(reinterpret_cast<const char*>(b), n);
    };
    hooks.baud = [](int rate, void* ctx) {
      auto* f = static_cast<PortFixture*>(ctx);
      ++f->baud_calls;
      f->last_baud = rate;
    };
    hooks.line_break = [](void* ctx) { ++static_cast<PortFixture*>(ctx)->breaks; };
    hooks.purge = [](void* ctx) { ++static_cast<PortFixture*>(ctx)->purges; };
    port = NetPortCreate(hooks, 9600);
  }
  ~PortFixture() { NetPortDestroy(port); }
  // A copy would destroy the same port twice, and the hooks would still write into the first
  // fixture through ctx.
  PortFixture(const PortFixture&) = delete;
  PortFixture& operator=(const PortFixture&) = delete;

  void Client(const std::string& bytes) {
    NetPortFromClient(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void Controller(const std::string& bytes) {
    NetPortToClient(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Clears first, so the result holds just the bytes sent to the client during this call. Output
  // gathered earlier is lost and must be checked before.
  std::string Answer(const std::string& bytes) {
    to_client.clear();
    Client(bytes);
    return to_client;
  }
  // A COM-PORT-OPTION request and the subnegotiation that answers it.
  std::string Request(const std::string& body) {
    // The body goes in unescaped: a 0xFF in it has to be doubled by the caller, or it is read as
    // the start of a telnet command.
    return Answer(std::string{IAC, SB, ComPort} + body + std::string{IAC, SE});
  }
  // Frames an expected answer the same way as Request, again without doubling a 0xFF in the body.
  static std::string Reply(const std::string& body) {
    return std::string{IAC, SB, ComPort} + body + std::string{IAC, SE};
  }
  // Offers COM-PORT-OPTION as the first bytes, which also makes a new connection telnet, and
  // throws away the DO that answers it so that later checks start empty.
  void Negotiate() {
    Client(std::string{IAC, WILL, ComPort});
    to_client.clear();
  }
};

TEST(NetPort, RawClientsGetEveryByteAsItIs) {
  PortFixture f;
  // The zero is added as a single char because inside a literal it would end the string early. The
  // first byte is "*", not IAC, and this settles the connection as raw although 0xFF follows
  // later.
  const std::string bytes = std::string("*\r") + '\xFF' + '\x00' + "\x01O" + '\xFF' + "\x17";
  f.Client(bytes);
  EXPECT_EQ(f.to_controller, bytes);
  f.Controller(bytes);
  EXPECT_EQ(f.to_client, bytes) << "0xFF is not doubled on a raw connection";
  EXPECT_FALSE(NetPortTelnet(f.port));
  // A later IAC does not turn a raw connection into telnet.
  f.to_controller.clear();
  f.Client(std::string{IAC, WILL, ComPort});
  EXPECT_EQ(f.to_controller, (std::string{IAC, WILL, ComPort}));
  EXPECT_EQ(f.baud_calls + f.breaks, 0);
}

TEST(NetPort, TelnetClientsNegotiateBinaryGoAheadAndComPort) {
  PortFixture f;
  std::string answer = f.Answer(std::string{IAC, WILL, ComPort});
  EXPECT_TRUE(NetPortTelnet(f.port));
  EXPECT_TRUE(NetPortComPort(f.port));
  EXPECT_EQ(answer, (std::string{IAC, DO, ComPort}));
  // Options 0 (binary) and 3 (suppress go-ahead) are agreed to: DO is answered with WILL, and WILL
  // with DO. Option 1 (echo) is refused with WONT.
  EXPECT_EQ(f.Answer(std::string{IAC, DO, '\x00'}), (std::string{IAC, WILL, '\x00'}));
  EXPECT_EQ(f.Answer(std::string{IAC, WILL, '\x00'}), (std::string{IAC, DO, '\x00'}));
  EXPECT_EQ(f.Answer(std::string{IAC, DO, '\x03'}), (std::string{IAC, WILL, '\x03'}));
  EXPECT_EQ(f.Answer(std::string{IAC, DO, '\x01'}), (std::string{IAC, WONT, '\x01'}))
      << "no echo from a serial port";
  EXPECT_EQ(f.to_controller, "") << "negotiation is not data";

  // Data: IAC IAC is one 0xFF each way.
  f.Client(std::string("A") + IAC + IAC + "B");
  // The literal is split before "B" because B is a hex digit and would otherwise become part of
  // the \xFF escape.
  EXPECT_EQ(f.to_controller, std::string("A\xFF") + "B");
  f.to_client.clear();
  f.Controller(std::string("x\xFFy"));
  EXPECT_EQ(f.to_client, std::string("x") + IAC + IAC + "y");
}

TEST(NetPort, ComPortRequestsAreAnsweredWithTheValueInForce) {
  struct Case {
    std::string request;  // code and value
    std::string reply;    // code + 100 and the value now in force
  };
  // The order of the rows matters: they run on one port, and each reply shows the state left by
  // the rows before. 0x04B0 sets 1200 baud, the query (0) and the impossible rate 10 both still
  // report 1200, then 0x2580 sets 9600. The lengths are given explicitly because many values
  // contain zero bytes.
  const Case cases[] = {
      // SET-BAUDRATE: four bytes, network order; 0 asks; an impossible rate keeps the old one
      {std::string("\x01\x00\x00\x04\xB0", 5), std::string("\x65\x00\x00\x04\xB0", 5)},
      {std::string("\x01\x00\x00\x00\x00", 5), std::string("\x65\x00\x00\x04\xB0", 5)},
      {std::string("\x01\x00\x00\x00\x0A", 5), std::string("\x65\x00\x00\x04\xB0", 5)},
      {std::string("\x01\x00\x00\x25\x80", 5), std::string("\x65\x00\x00\x25\x80", 5)},
      // SET-DATASIZE 5 to 8, SET-PARITY 1 to 5, SET-STOPSIZE 1 to 3
      {std::string("\x02\x00", 2), std::string("\x66\x08", 2)},
      {std::string("\x02\x07", 2), std::string("\x66\x07", 2)},
      {std::string("\x02\x09", 2), std::string("\x66\x07", 2)},
      {std::string("\x02\x08", 2), std::string("\x66\x08", 2)},
      {std::string("\x03\x00", 2), std::string("\x67\x01", 2)},
      {std::string("\x03\x03", 2), std::string("\x67\x03", 2)},
      {std::string("\x03\x06", 2), std::string("\x67\x03", 2)},
      {std::string("\x04\x02", 2), std::string("\x68\x02", 2)},
      {std::string("\x04\x00", 2), std::string("\x68\x02", 2)},
      // SET-CONTROL: no flow control either way, whatever is asked; DTR, RTS and BREAK states
      {std::string("\x05\x00", 2), std::string("\x69\x01", 2)},
      {std::string("\x05\x03", 2), std::string("\x69\x01", 2)},
      {std::string("\x05\x10", 2), std::string("\x69\x0E", 2)},
      {std::string("\x05\x07", 2), std::string("\x69\x08", 2)},
      {std::string("\x05\x09", 2), std::string("\x69\x09", 2)},
      {std::string("\x05\x07", 2), std::string("\x69\x09", 2)},
      {std::string("\x05\x0A", 2), std::string("\x69\x0B", 2)},
      {std::string("\x05\x0C", 2), std::string("\x69\x0C", 2)},
      {std::string("\x05\x04", 2), std::string("\x69\x06", 2)},
      // the masks, and purging
      {std::string("\x0A\x10", 2), std::string("\x6E\x10", 2)},
      {std::string("\x0B\x80", 2), std::string("\x6F\x80", 2)},
      {std::string("\x0C\x01", 2), std::string("\x70\x01", 2)},
  };
  PortFixture f;
  f.Negotiate();
  // All rows share the port made above; a fresh port for each row would break those that ask for a
  // value set earlier.
  for (const Case& c : cases) {
    EXPECT_EQ(f.Request(c.request), PortFixture::Reply(c.reply))
        << "request code " << static_cast<int>(c.request[0]);
  }
  EXPECT_EQ(NetPortBaud(f.port), 9600);
  // The two calls are for 1200 and 9600. Neither the query nor the refused rate reaches the baud
  // hook.
  EXPECT_EQ(f.baud_calls, 2) << "only the rates taken";
  EXPECT_EQ(f.last_baud, 9600);
  EXPECT_EQ(f.to_controller, "");
  // The server's own notification codes and unknown ones get no answer.
  EXPECT_EQ(f.Request(std::string("\x06\x00", 2)), "");
  EXPECT_EQ(f.Request(std::string("\x2A\x00", 2)), "");
  // The code is followed by one value byte instead of four, so the request is dropped without even
  // a reply giving the rate in force.
  EXPECT_EQ(f.Request(std::string("\x01\x00", 2)), "") << "a rate needs four bytes";
}

TEST(NetPort, AValueByte255IsDoubledInsideASubnegotiation) {
  PortFixture f;
  f.Negotiate();
  // 115199 baud is 0x0001C1FF: its last byte is sent doubled, and answered so.
  std::string request = std::string("\x01\x00\x01\xC1", 4) + IAC + IAC;
  // The literal stops after 0xC1 and the pair of IAC stands for the last byte. A single 0xFF would
  // pair up with the closing IAC, and the subnegotiation would not end where it should.
  std::string answer = f.Request(request);
  EXPECT_EQ(answer, PortFixture::Reply(std::string("\x65\x00\x01\xC1", 4) + IAC + IAC));
  EXPECT_EQ(NetPortBaud(f.port), 115199);
}

TEST(NetPort, BreakOnReachesTheControllerOnce) {
  PortFixture f;
  f.Negotiate();
  // Value 5 turns BREAK on, 6 turns it off and 4 asks for its state. The hook counts changes from
  // off to on, not requests.
  EXPECT_EQ(f.Request(std::string("\x05\x05", 2)), PortFixture::Reply(std::string("\x69\x05", 2)));
  EXPECT_EQ(f.breaks, 1);
  f.Request(std::string("\x05\x05", 2));
  EXPECT_EQ(f.breaks, 1) << "already on";
  // The query answers 5, still on, so the repeated request above did not toggle the state.
  EXPECT_EQ(f.Request(std::string("\x05\x04", 2)), PortFixture::Reply(std::string("\x69\x05", 2)));
  f.Request(std::string("\x05\x06", 2));
  f.Request(std::string("\x05\x05", 2));
  EXPECT_EQ(f.breaks, 2) << "off and on again";
}

TEST(NetPort, ComPortRequestsNeedTheOption) {
  PortFixture f;
  f.Client(std::string{IAC, WILL, '\x00'});  // telnet, but no COM-PORT-OPTION offered
  // Drops the answer to the binary offer so that it cannot be mistaken for a reply to the request.
  f.to_client.clear();
  EXPECT_EQ(f.Request(std::string("\x05\x05", 2)), "");
  EXPECT_EQ(f.breaks, 0);
  f.Negotiate();
  // WONT takes the option back. The connection stays telnet, but requests go unanswered again as
  // they did before the offer.
  f.Client(std::string{IAC, WONT, ComPort});
  EXPECT_FALSE(NetPortComPort(f.port));
  EXPECT_EQ(f.Request(std::string("\x05\x05", 2)), "");
}

TEST(NetPort, SuspendedFlowHoldsTheOutputAndPurgeDropsIt) {
  PortFixture f;
  f.Negotiate();
  // Code 8 suspends the output to the client and code 9 resumes it.
  f.Request(std::string("\x08", 1));
  f.to_client.clear();
  f.Controller("held");
  EXPECT_EQ(f.to_client, "");
  f.Request(std::string("\x09", 1));
  // Request clears to_client before it sends the resume, so this also shows that the held bytes
  // are all that comes out: no reply stands before them.
  EXPECT_EQ(f.to_client, "held") << "sent on resume, in order";

  f.Request(std::string("\x08", 1));
  f.Controller("dropped");
  // Purge value 2 drops the output waiting for the client. Its reply arrives although the flow is
  // still suspended, so answers to requests are not held back with the data.
  EXPECT_EQ(f.Request(std::string("\x0C\x02", 2)), PortFixture::Reply(std::string("\x70\x02", 2)));
  EXPECT_EQ(f.purges, 1);
  f.to_client.clear();
  f.Request(std::string("\x09", 1));
  // Resuming after the purge brings nothing, which shows that "dropped" was discarded and not
  // merely delayed.
  EXPECT_EQ(f.to_client, "");
  EXPECT_EQ(f.Request(std::string("\x0C\x04", 2)), "") << "no such purge";
}

}  // namespace
