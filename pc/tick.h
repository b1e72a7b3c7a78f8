#pragma once
// The timer tick of the PC, about 18.2 times a second, for work that goes on while the program
// waits (an outside program, the file viewer). The handler runs on the program's own thread from
// its waits (PcIdle, the wait for a child), once for every tick that has passed, never from
// another thread or inside a signal handler.

constexpr double PcTickHz = 1193182.0 / 65536.0;  // the PC timer's rate: 18.2065 per second

// Starts the ticks and hands each to handler.
void PcTickInstall(void (*handler)());
// Stops them; no handler runs after this returns.
void PcTickRemove();
