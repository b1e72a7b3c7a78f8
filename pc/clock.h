#pragma once
// Time and waiting. PcMillis is the program's millisecond clock: monotonic, 32 bits, 0 at program
// start, wrapping. PcIdle is the one way to wait: a loop that found nothing to do in a pass calls
// it instead of spinning.

#include <cstdint>
#include <ctime>

uint32_t PcMillis();

// Blocks until a key or mouse event arrives, the serial driver signals received data (PcWake),
// or about max_ms milliseconds pass (at least 1). May return early. Brings the screen up to date
// first.
void PcIdle(uint32_t max_ms = 1);

// The longest wait PcIdle takes (about 24 days): for a loop that waits for the operator alone and
// so has nothing to do before a key, a click, a signal or a wake arrives.
constexpr uint32_t PcIdleUntilInput = 0x7FFFFFFF;

// Wakes a PcIdle in progress; callable from any thread.
void PcWake();

// Calendar time now (seconds since the epoch); local time and UTC follow from it as the C library
// gives them, with TZ honoured.
std::time_t PcTimeNow();
