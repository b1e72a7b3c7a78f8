#pragma once
// The simulated PK-232: the controller's side of the serial line. It speaks bytes only. The owner
// feeds it what the program sent and the clock; it answers through the send callback, as the real
// controller would on the line.

#include <cstddef>
#include <cstdint>
#include <functional>

enum SimStart : int { SimPowerOn, SimCommandMode, SimHostMode, SimSilent };

struct Sim;

struct SimOptions {
  SimStart start = SimPowerOn;
  // Bytes from the controller to the program.
  std::function<void(const uint8_t* bytes, size_t count)> send;
};

Sim* SimCreate(SimOptions options);
void SimDestroy(Sim* sim);
// Bytes the program sent, at now_ms on the program clock.
void SimReceive(Sim* sim, const uint8_t* bytes, size_t count, uint32_t now_ms);
// Lets timed work happen (paced output, simulated stations).
void SimTick(Sim* sim, uint32_t now_ms);
// A break condition on the line.
void SimBreak(Sim* sim);

// Runs a simulated controller on a pseudo-terminal in this process; its path goes to path, for
// the program to open as its serial device. pace_bytes_per_s 0 sends flat out. Returns 0 or -1.
int SimStartOnPty(SimStart start, int pace_bytes_per_s, char* path, size_t path_len);
void SimStopPty();
