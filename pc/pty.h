#pragma once
// A pseudo-terminal pair for a peer that lives in this process (the simulated controller): the
// program opens the slave side by its path like any serial device, and the peer speaks bytes on
// the master side. A service thread feeds the peer what the program wrote and ticks it.

#include <cstddef>
#include <cstdint>

struct PtyPeer {
  // Bytes the program sent. break_seen is set for a break condition on the line, when the
  // platform can see one.
  void (*on_bytes)(const uint8_t* bytes, size_t count, void* ctx) = nullptr;
  // Called about every 10 ms with the millisecond clock, so the peer can do timed work.
  void (*on_tick)(uint32_t now_ms, void* ctx) = nullptr;
  void* ctx = nullptr;
};

// Pace that follows the line rate the program has set on the slave side (a tenth of its baud
// rate in bytes per second), for pace_bytes_per_s.
constexpr int PtyPaceLineRate = -1;

// Opens the pair and starts the service thread. The slave's path goes to path. With
// pace_bytes_per_s above 0, bytes sent to the program leave at that rate. Returns 0 or -1.
int PcPtyStart(PtyPeer peer, char* path, size_t path_len, int pace_bytes_per_s);

// Queues bytes for the program. Callable from the peer's callbacks or any thread.
void PcPtySend(const uint8_t* bytes, size_t count);

// The line rate the program has set on the slave side (0 when unknown).
int PcPtyBaud();

// Stops the thread and closes the pair.
void PcPtyStop();
