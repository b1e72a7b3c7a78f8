// The client's COM-PORT-OPTION on top of libtelnet, which does the framing (IAC doubling,
// commands split over reads, subnegotiations) and the option negotiation (RFC 1143's queue
// method, so an answer is never answered again). While deciding, what the server sent is held:
// a first byte other than IAC is raw data; bytes that stop matching the offer this side sent are
// the server's telnet; an exact copy of the offer (a raw line that echoes) is left for the quiet
// timeout to call raw.

#include "pc/rfc2217.h"

#include <libtelnet.h>

#include "pc/comport_codes.h"

namespace {

// The rates taken as a line rate: the slowest a UART is set to, the fastest a server's port
// may run at (USB adapters reach 4 Mbaud), whatever the program itself asks for.
constexpr int MinBaud = 50;
constexpr int ServerMaxBaud = 4000000;

// BINARY and SUPPRESS-GO-AHEAD both ways; COM-PORT-OPTION on this side only.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {ComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

struct ComLink {
  telnet_t* telnet = nullptr;
  ComLinkMode mode = ComLinkDeciding;
  ComPortState port = ComPortNone;
  int baud = 9600;
  int server_baud = 0;
  std::string offer;    // the offer as sent, to tell an echo from an answer
  std::string held;     // received while deciding
  std::string pending;  // to send once decided
  std::string line;     // received data for the program
  std::string server;   // bytes for the socket
};

namespace {

void Request(ComLink* link, uint8_t code, const uint8_t* value, size_t size) {
  char request[5] = {static_cast<char>(code)};
  for (size_t at = 0; at < size && at < 4; ++at) request[at + 1] = static_cast<char>(value[at]);
  telnet_subnegotiation(link->telnet, ComPortOption, request, 1 + (size < 4 ? size : 4));
}

void RequestByte(ComLink* link, uint8_t code, uint8_t value) {
  Request(link, code, &value, 1);
}

void RequestBaud(ComLink* link) {
  uint32_t rate = static_cast<uint32_t>(link->baud);
  const uint8_t value[4] = {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                            static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)};
  Request(link, ComSetBaudrate, value, 4);
}

// The line as the program wants it: the rate, 8N1, no flow control, DTR and RTS raised.
void RequestLine(ComLink* link) {
  RequestBaud(link);
  RequestByte(link, ComSetDatasize, ComDatasize8);
  RequestByte(link, ComSetParity, ComParityNone);
  RequestByte(link, ComSetStopsize, ComStopOne);
  RequestByte(link, ComSetControl, ComFlowNone);
  RequestByte(link, ComSetControl, ComDtrOn);
  RequestByte(link, ComSetControl, ComRtsOn);
}

void ServerAnswer(ComLink* link, const uint8_t* answer, size_t size) {
  if (size == 5 && answer[0] == ComSetBaudrate + ComServerOffset) {
    uint32_t rate = static_cast<uint32_t>(answer[1]) << 24 |
                    static_cast<uint32_t>(answer[2]) << 16 | static_cast<uint32_t>(answer[3]) << 8 |
                    answer[4];
    if (rate >= MinBaud && rate <= ServerMaxBaud) link->server_baud = static_cast<int>(rate);
  }
  // The other answers and the server's notifications change nothing here.
}

void OnEvent(telnet_t* telnet, telnet_event_t* event, void* user) {
  (void)telnet;
  ComLink* link = static_cast<ComLink*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      link->line.append(event->data.buffer, event->data.size);
      return;
    case TELNET_EV_SEND:
      link->server.append(event->data.buffer, event->data.size);
      return;
    case TELNET_EV_DO:
      if (event->neg.telopt == ComPortOption && link->port != ComPortOn) {
        link->port = ComPortOn;
        RequestLine(link);
      }
      return;
    case TELNET_EV_DONT:
      // A refusal of the offer is taken by libtelnet without an event; this is a server that
      // had accepted and stops.
      if (event->neg.telopt == ComPortOption) link->port = ComPortNone;
      return;
    case TELNET_EV_SUBNEGOTIATION:
      if (event->sub.telopt == ComPortOption && link->port == ComPortOn) {
        ServerAnswer(link, reinterpret_cast<const uint8_t*>(event->sub.buffer), event->sub.size);
      }
      return;
    default:
      return;  // options refused by libtelnet, warnings of a broken stream: it goes on
  }
}

void Decide(ComLink* link, ComLinkMode mode) {
  link->mode = mode;
  std::string held;
  held.swap(link->held);
  std::string pending;
  pending.swap(link->pending);
  if (mode == ComLinkRaw) {
    link->line += held;
    link->server += pending;
    return;
  }
  telnet_recv(link->telnet, held.data(), held.size());
  telnet_send(link->telnet, pending.data(), pending.size());
}

}  // namespace

ComLink* ComLinkCreate(int baud) {
  ComLink* link = new ComLink;
  if (baud >= MinBaud && baud <= ServerMaxBaud) link->baud = baud;
  link->telnet = telnet_init(Options, OnEvent, 0, link);
  if (link->telnet == nullptr) {
    link->mode = ComLinkRaw;
    return link;
  }
  telnet_negotiate(link->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(link->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(link->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(link->telnet, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(link->telnet, TELNET_WILL, ComPortOption);
  link->offer = link->server;
  return link;
}

void ComLinkDestroy(ComLink* link) {
  if (link == nullptr) return;
  if (link->telnet != nullptr) telnet_free(link->telnet);
  delete link;
}

void ComLinkFromServer(ComLink* link, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (link->mode == ComLinkRaw) {
    link->line.append(text, count);
    return;
  }
  if (link->mode == ComLinkTelnet) {
    telnet_recv(link->telnet, text, count);
    return;
  }
  link->held.append(text, count);
  if (static_cast<uint8_t>(link->held[0]) != TELNET_IAC) {
    Decide(link, ComLinkRaw);
  } else if (link->held.size() > link->offer.size() ||
             link->offer.compare(0, link->held.size(), link->held) != 0) {
    Decide(link, ComLinkTelnet);
  }
}

void ComLinkQuiet(ComLink* link) {
  if (link->mode == ComLinkDeciding) Decide(link, ComLinkRaw);
}

void ComLinkToServer(ComLink* link, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (link->mode == ComLinkRaw) {
    link->server.append(text, count);
  } else if (link->mode == ComLinkTelnet) {
    telnet_send(link->telnet, text, count);
  } else {
    link->pending.append(text, count);
  }
}

int ComLinkSetBaud(ComLink* link, int baud) {
  if (baud < MinBaud || baud > ServerMaxBaud) return -1;
  if (link->mode == ComLinkRaw) return -1;
  link->baud = baud;
  if (link->port != ComPortOn) return -1;
  RequestBaud(link);
  return 0;
}

int ComLinkBreak(ComLink* link, bool on) {
  if (link->mode != ComLinkTelnet || link->port != ComPortOn) return -1;
  RequestByte(link, ComSetControl, on ? ComBreakOn : ComBreakOff);
  return 0;
}

void ComLinkTakeLine(ComLink* link, std::string* out) {
  out->append(link->line);
  link->line.clear();
}

void ComLinkTakeServer(ComLink* link, std::string* out) {
  out->append(link->server);
  link->server.clear();
}

ComLinkMode ComLinkModeOf(const ComLink* link) {
  return link->mode;
}

ComPortState ComLinkPortState(const ComLink* link) {
  return link->port;
}

int ComLinkServerBaud(const ComLink* link) {
  return link->server_baud;
}
