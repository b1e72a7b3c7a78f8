// The serial port over TCP: raw, or telnet (libtelnet does the framing and the option
// negotiation) with the COM-PORT-OPTION's requests answered here. Every answer carries the
// request's code plus 100 and the value now in force; a value the port cannot take is answered
// with the one it kept.

#include "sim/net/net_port.h"

#include <libtelnet.h>

#include <string>

#include "pc/comport_codes.h"

namespace {

constexpr size_t HeldMax = 1 << 20;  // output held while the client has suspended the flow
// The rates the simulated port takes, 50 to 921600 (what common serial ports and their network
// servers offer). A request for another is answered with the rate kept, as a real server does.
constexpr int MinBaud = 50;
constexpr int PortMaxBaud = 921600;

// BINARY and SUPPRESS-GO-AHEAD both ways; the client may use COM-PORT-OPTION.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {ComPortOption, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

struct NetPort {
  NetPortHooks hooks;
  telnet_t* telnet = nullptr;
  bool decided = false;  // the first byte has shown raw or telnet
  // Follows the client's WILL and WONT for the option; while false, its port requests are dropped
  // unanswered.
  bool comport = false;
  int baud = 9600;
  uint8_t datasize = 8;
  uint8_t parity = 1;    // none
  uint8_t stopsize = 1;  // one
  bool line_break = false;
  bool dtr = true;
  bool rts = true;
  uint8_t linestate_mask = 0;
  uint8_t modemstate_mask = 0;
  bool suspended = false;
  // Controller bytes as they came, before telnet doubling, which happens only when they are
  // released.
  std::string held;
};

namespace {

void Reply(NetPort* port, uint8_t code, const std::string& value) {
  std::string answer(1, static_cast<char>(code + ComServerOffset));
  answer += value;
  telnet_subnegotiation(port->telnet, ComPortOption, answer.data(), answer.size());
}

std::string Byte(uint8_t value) {
  return std::string(1, static_cast<char>(value));
}

uint8_t Control(NetPort* port, uint8_t value) {
  switch (value) {
    case ComBreakOn:
      if (!port->line_break && port->hooks.line_break) port->hooks.line_break(port->hooks.ctx);
      port->line_break = true;
      return ComBreakOn;
    case ComBreakOff:
      port->line_break = false;
      return ComBreakOff;
    case ComAskBreak:
      return port->line_break ? ComBreakOn : ComBreakOff;
    case ComDtrOn:
    case ComDtrOff:
      port->dtr = value == ComDtrOn;
      return value;
    case ComAskDtr:
      return port->dtr ? ComDtrOn : ComDtrOff;
    case ComRtsOn:
    case ComRtsOff:
      port->rts = value == ComRtsOn;
      return value;
    case ComAskRts:
      return port->rts ? ComRtsOn : ComRtsOff;
    default:
      // There is no flow control on this line, either way.
      if (value >= ComAskInboundFlow && value <= ComInboundFlowLast) return ComInboundFlowNone;
      return ComFlowNone;
  }
}

void ComPort(NetPort* port, const uint8_t* request, size_t size) {
  if (size == 0) return;
  uint8_t code = request[0];
  uint8_t value = size > 1 ? request[1] : 0;
  switch (code) {
    case ComSetBaudrate: {
      if (size < 5) return;
      uint32_t rate = static_cast<uint32_t>(request[1]) << 24 |
                      static_cast<uint32_t>(request[2]) << 16 |
                      static_cast<uint32_t>(request[3]) << 8 | request[4];
      if (rate >= MinBaud && rate <= PortMaxBaud) {
        port->baud = static_cast<int>(rate);
        if (port->hooks.baud) port->hooks.baud(port->baud, port->hooks.ctx);
      }
      uint32_t now = static_cast<uint32_t>(port->baud);
      std::string answer = {static_cast<char>(now >> 24), static_cast<char>(now >> 16),
                            static_cast<char>(now >> 8), static_cast<char>(now)};
      Reply(port, code, answer);
      return;
    }
    case ComSetDatasize:
      if (value >= 5 && value <= 8) port->datasize = value;
      Reply(port, code, Byte(port->datasize));
      return;
    case ComSetParity:
      if (value >= 1 && value <= 5) port->parity = value;
      Reply(port, code, Byte(port->parity));
      return;
    case ComSetStopsize:
      if (value >= 1 && value <= 3) port->stopsize = value;
      Reply(port, code, Byte(port->stopsize));
      return;
    case ComSetControl:
      Reply(port, code, Byte(Control(port, value)));
      return;
    case ComFlowSuspend:
      port->suspended = true;
      return;
    case ComFlowResume: {
      port->suspended = false;
      std::string held;
      held.swap(port->held);
      NetPortToClient(port, reinterpret_cast<const uint8_t*>(held.data()), held.size());
      return;
    }
    case ComSetLinestateMask:
      port->linestate_mask = value;
      Reply(port, code, Byte(value));
      return;
    case ComSetModemstateMask:
      port->modemstate_mask = value;
      Reply(port, code, Byte(value));
      return;
    case ComPurgeData:
      // 1 what the client sent (taken in at once, nothing waits), 2 what goes to it, 3 both.
      if (value == 2 || value == 3) {
        port->held.clear();
        if (port->hooks.purge) port->hooks.purge(port->hooks.ctx);
      }
      if (value >= 1 && value <= 3) Reply(port, code, Byte(value));
      return;
    default:
      return;  // the server's own notifications, or nothing known
  }
}

// Runs inside telnet_recv and telnet_send, on the caller's stack. The event's buffer is good only
// during the call, so a hook must copy what it wants to keep.
void OnEvent(telnet_t* telnet, telnet_event_t* event, void* user) {
  (void)telnet;
  NetPort* port = static_cast<NetPort*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (port->hooks.data) {
        port->hooks.data(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size,
                         port->hooks.ctx);
      }
      return;
    case TELNET_EV_SEND:
      if (port->hooks.send) {
        port->hooks.send(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size,
                         port->hooks.ctx);
      }
      return;
    case TELNET_EV_WILL:
      // Raised once libtelnet has accepted the offer by the TELNET_DO entry in Options.
      if (event->neg.telopt == ComPortOption) port->comport = true;
      return;
    case TELNET_EV_WONT:
      if (event->neg.telopt == ComPortOption) port->comport = false;
      return;
    case TELNET_EV_SUBNEGOTIATION:
      if (event->sub.telopt == ComPortOption && port->comport) {
        ComPort(port, reinterpret_cast<const uint8_t*>(event->sub.buffer), event->sub.size);
      }
      return;
    default:
      return;  // warnings and errors of a broken stream: libtelnet goes on with what follows
  }
}

}  // namespace

NetPort* NetPortCreate(NetPortHooks hooks, int rate) {
  NetPort* port = new NetPort;
  port->hooks = hooks;
  if (rate >= MinBaud && rate <= PortMaxBaud) port->baud = rate;
  return port;
}

void NetPortDestroy(NetPort* port) {
  if (port == nullptr) return;
  if (port->telnet != nullptr) telnet_free(port->telnet);
  delete port;
}

void NetPortFromClient(NetPort* port, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  if (!port->decided) {
    port->decided = true;
    if (bytes[0] == TELNET_IAC) port->telnet = telnet_init(Options, OnEvent, 0, port);
  }
  if (port->telnet != nullptr) {
    telnet_recv(port->telnet, reinterpret_cast<const char*>(bytes), count);
  } else if (port->hooks.data) {
    port->hooks.data(bytes, count, port->hooks.ctx);
  }
}

void NetPortToClient(NetPort* port, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  if (port->suspended) {
    // A block that does not fit is dropped whole and the bytes already held stay in order: with
    // 1048000 held, a block of 1000 is lost.
    if (port->held.size() + count <= HeldMax) {
      port->held.append(reinterpret_cast<const char*>(bytes), count);
    }
    return;
  }
  if (port->telnet != nullptr) {
    telnet_send(port->telnet, reinterpret_cast<const char*>(bytes), count);
  } else if (port->hooks.send) {
    port->hooks.send(bytes, count, port->hooks.ctx);
  }
}

bool NetPortTelnet(const NetPort* port) {
  return port->telnet != nullptr;
}

bool NetPortComPort(const NetPort* port) {
  return port->comport;
}

int NetPortBaud(const NetPort* port) {
  return port->baud;
}
