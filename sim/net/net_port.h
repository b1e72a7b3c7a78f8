#pragma once
// The simulated controller's serial port as a TCP client sees it: raw bytes both ways, or, when
// the client's first byte is a telnet command (IAC), telnet with BINARY, SUPPRESS-GO-AHEAD and the
// COM-PORT-OPTION of RFC 2217. The client then sets the line rate (which the server paces at),
// the word format and the control lines, and sends BREAK, each answered as RFC 2217 says. Only
// bytes: the socket is the owner's, who feeds what the client sent and sends what comes back.

#include <cstddef>
#include <cstdint>

struct NetPortHooks {
  // Bytes for the controller (telnet commands taken out).
  void (*data)(const uint8_t* bytes, size_t count, void* ctx) = nullptr;
  // Bytes for the client's socket.
  void (*send)(const uint8_t* bytes, size_t count, void* ctx) = nullptr;
  // The client set the line rate (bits per second).
  void (*baud)(int rate, void* ctx) = nullptr;
  // The client switched BREAK on.
  void (*line_break)(void* ctx) = nullptr;
  // The client asked for the output not yet sent to be dropped.
  void (*purge)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

struct NetPort;

// A port for one connection, raw until the client shows it speaks telnet. rate is the line rate
// until the client sets one.
NetPort* NetPortCreate(NetPortHooks hooks, int rate);
void NetPortDestroy(NetPort* port);
// Bytes the client sent.
void NetPortFromClient(NetPort* port, const uint8_t* bytes, size_t count);
// Bytes from the controller for the client (IAC doubled under telnet). While the client has
// suspended the flow (FLOWCONTROL-SUSPEND), they wait.
void NetPortToClient(NetPort* port, const uint8_t* bytes, size_t count);

// Looking in.
bool NetPortTelnet(const NetPort* port);
bool NetPortComPort(const NetPort* port);  // the client negotiated COM-PORT-OPTION
int NetPortBaud(const NetPort* port);
