#pragma once
// Leaving the program while stations are connected: the controller is asked which packet channels
// have a link and whether an ARQ contact runs, and the operator chooses to disconnect them all and
// exit, to exit anyway, or to stay. With nothing connected, or a controller that does not answer
// the questions, the program exits at once.

// Bits 0..9 for the packet channels with a link, bit 10 for an ARQ contact; 0 when none, or when
// the controller left a question unanswered (two tries of 750 ms).
constexpr int ArqLinkBit = 1 << 10;
int ConnectedLinks();

// Returns 1 when the program may exit (nothing connected, or the operator chose to), 0 to stay.
// "Disconnect All and Exit" sends DI for every link first.
int ExitConfirmed();
