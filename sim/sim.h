#pragma once
// The simulated PK-232: the controller's side of the serial line. It speaks bytes only. The owner
// feeds it what the program sent and the clock; it answers through the send callback, as the real
// controller would on the line. Everything it does follows from its start, its seed and the clock
// it is given, so a test sees the same bytes every run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum SimStart : int { SimPowerOn, SimCommandMode, SimHostMode, SimSilent };

struct Sim;

struct SimOptions {
  SimStart start = SimPowerOn;
  // Bytes from the controller to the program.
  std::function<void(const uint8_t* bytes, size_t count)> send;
  // Seed of the generator behind every choice the simulation makes (delays, retries, which text).
  uint32_t seed = 1;
  // Spontaneous traffic (monitored packets, beacons, received radio text): 0 switches it off,
  // 1 is the normal pace, n makes it come n times as often.
  int traffic_speed = 1;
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

// Hooks for tests and for the control channel of pk232sim.

// Queues a frame (control byte, data without escapes) behind those already waiting; it goes out
// at the next poll that finds it oldest (at once while host polling is off).
void SimQueueFrame(Sim* sim, uint8_t control, const uint8_t* data, size_t count);
// The next reply to mnemonic (two characters, case-sensitive) carries error code instead of
// what it would have said. "XX" applies to the next data acknowledgement.
void SimForceError(Sim* sim, const char* mnemonic, uint8_t code);
// Command replies leave delay_ms after the command arrived (0: at once).
void SimDelayReplies(Sim* sim, uint32_t delay_ms);
// The next count command replies are not sent at all (the command itself still takes effect).
void SimDropReplies(Sim* sim, int count);
// A silent controller hears everything and answers nothing.
void SimSetSilent(Sim* sim, bool silent);
// The signal the next signal identification finds: "BAUDOT", "ASCII", "MORSE", "ARQ", "FEC",
// "NAVTEX", "TDM" or "FAX" (any case). Each SI otherwise finds the next of them in turn, from
// BAUDOT. Returns 0, or -1 for an unknown name.
int SimChooseSignal(Sim* sim, const char* name);

// Looking in, for tests.
enum SimState : int { SimAwaitingAutobaud, SimInCommandMode, SimInHostMode };
SimState SimCurrentState(const Sim* sim);
// Current value of a parameter as a query would answer it ("" for an unknown mnemonic).
std::string SimParamValue(const Sim* sim, const char* mnemonic);
// The line rate set by the last TB before a restart (0 until then).
int SimTerminalBaud(const Sim* sim);
