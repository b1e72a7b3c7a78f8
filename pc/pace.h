#pragma once
// Pacing a stream of bytes at a rate, as a serial line at its baud rate gives them out: the
// service threads of the pseudo-terminal and of the TCP port ask before each write how much of
// what is queued may go now, and how long to wait for the next byte. Times in milliseconds of
// the program's clock.

#include <cstddef>
#include <cstdint>

struct BytePace {
  uint32_t from_ms = 0;  // when the allowance was last worked out
  double allowance = 0;  // bytes the pace allows now
};

// How many of queued bytes may be written at now_ms at bytes_per_s (0: all of them, no pacing).
// No more than 10 ms worth (at least one byte) builds up, so a quiet spell does not turn into a
// burst.
size_t BytePaceAllowed(BytePace* pace, int bytes_per_s, uint32_t now_ms, size_t queued);
// written bytes went out.
void BytePaceSpent(BytePace* pace, size_t written);
// The longest wait, in ms, before the pace allows the next byte at bytes_per_s (above 0).
int BytePaceWaitMs(int bytes_per_s);
