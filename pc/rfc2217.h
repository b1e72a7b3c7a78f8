#pragma once
// The client's side of a serial port behind a network server, as bytes: what the server sent goes
// in and comes out as the line's data, what the program sends goes in and comes out as the bytes
// for the socket. The link starts by offering telnet (BINARY and SUPPRESS-GO-AHEAD both ways,
// WILL COM-PORT-OPTION). A server whose first bytes are a telnet answer is spoken telnet to (data
// byte 255 doubled both ways); one whose first byte is anything else, or that stays quiet until
// the owner gives up waiting (ComLinkQuiet), is raw TCP. When the server accepts
// COM-PORT-OPTION (RFC 2217), the line is set to the rate, 8 data bits, no parity, one stop bit,
// no flow control, DTR and RTS on, and rate changes and BREAK go to it; a server that refuses it
// or never answers keeps its own settings. No sockets, no clock: the owner does the I/O.

#include <cstddef>
#include <cstdint>
#include <string>

enum ComLinkMode : uint8_t {
  ComLinkDeciding,  // the offer is out, nothing telling has come back yet
  ComLinkRaw,
  ComLinkTelnet,
};

enum ComPortState : uint8_t {
  ComPortNone,  // raw, or a telnet server that refused COM-PORT-OPTION or has not answered yet
  ComPortOn,    // the server does RFC 2217
};

struct ComLink;

// A link for one connection at baud, its telnet offer waiting in the bytes for the server.
ComLink* ComLinkCreate(int baud);
void ComLinkDestroy(ComLink* link);

// Bytes the server sent.
void ComLinkFromServer(ComLink* link, const uint8_t* bytes, size_t count);
// The owner waited long enough for an answer: a link still deciding is raw from now on.
void ComLinkQuiet(ComLink* link);
// Bytes for the serial line at the server (held while deciding).
void ComLinkToServer(ComLink* link, const uint8_t* bytes, size_t count);

// A new line rate: 0 when it went to the server, -1 when the server keeps its own (raw, COM-PORT
// refused or not answered yet) or baud is not a rate. Under telnet the rate is kept and goes to
// the server should it accept COM-PORT-OPTION later.
int ComLinkSetBaud(ComLink* link, int baud);
// BREAK on or off: 0 when it went to the server, -1 when the server cannot be asked.
int ComLinkBreak(ComLink* link, bool on);

// Moves the received line data, and the bytes for the socket, to the end of *out.
void ComLinkTakeLine(ComLink* link, std::string* out);
void ComLinkTakeServer(ComLink* link, std::string* out);

// Looking in.
ComLinkMode ComLinkModeOf(const ComLink* link);
ComPortState ComLinkPortState(const ComLink* link);
// The rate the server last reported in force (SET-BAUDRATE answer); 0 before any.
int ComLinkServerBaud(const ComLink* link);
