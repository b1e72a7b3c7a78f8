#pragma once
// A TCP port that serves a peer in this process (the simulated controller) to one client at a
// time: a client that comes while another is served is closed at once. A service thread accepts,
// feeds the peer what the client sent, ticks it every 10 ms and writes queued output to the
// client, paced when asked. Bytes are passed as they are; any protocol on top is the peer's.

#include <cstddef>
#include <cstdint>

struct TcpPeer {
  // A client was accepted (its address as text, "192.0.2.1:50312"), or has gone.
  void (*on_connect)(const char* address, void* ctx) = nullptr;
  void (*on_close)(void* ctx) = nullptr;
  // Bytes the client sent.
  void (*on_bytes)(const uint8_t* bytes, size_t count, void* ctx) = nullptr;
  // Called about every 10 ms with the millisecond clock, client or not.
  void (*on_tick)(uint32_t now_ms, void* ctx) = nullptr;
  void* ctx = nullptr;
};

// Listens on port (0: any free one) and starts the service thread. host names the address to
// listen on ("0.0.0.0" every IPv4 address, "::" every IPv6 one, a name or address); nullptr or ""
// is the loopback addresses only, IPv4 and IPv6. The port listened on goes to *bound_port.
// Returns 0, or -1 with the address and the reason in error.
int PcTcpListen(TcpPeer peer, const char* host, int port, int* bound_port, char* error,
                size_t error_len);

// Queues bytes for the client; dropped when no client is there. Callable from the peer's
// callbacks or any thread.
void PcTcpSend(const uint8_t* bytes, size_t count);

// Pace of the output in bytes per second; 0 sends flat out.
void PcTcpPace(int bytes_per_s);

// Drops the output not yet written.
void PcTcpPurge();

// Stops the thread and closes the client and the port.
void PcTcpStop();
