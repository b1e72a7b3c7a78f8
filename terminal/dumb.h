#pragma once
// The dumb terminal: the controller out of host mode, every key typed sent to the line unchanged,
// every byte received shown in a full-screen window (and captured), a top line with the date,
// the clocks and the capture and upload labels. On leaving, the controller goes back into host
// mode (and gets its set-up and parameters again when the settings ask for it). Each pass of the
// loop polls the keyboard, the mouse and the receive ring; a pass that finds nothing to do sleeps
// until the clock is next due to be drawn (about 5 s at most), woken at once by a key, the mouse
// or received bytes (while text streams in, the bytes are gathered and shown about 25 times a
// second).

// Runs the screen until the operator leaves it with ESC (or a click on "ESC to Exit"). op_mode is
// the controller's operating mode by its OP letters when the caller found it ("NA" for NAVTEX),
// for the QSO log; "" when it is not known.
void DumbTerminal(const char* op_mode = "");
