#pragma once
// The signal analysis screen: the controller listens in its signal identification mode and its
// reports are shown as they come; F1 toggles the wide shift while it listens. Enter accepts what
// it found: the program asks which mode and speed the controller settled on, brings its own
// values up to date and opens the matching terminal. ESC leaves without one.

// Runs the screen; returns when it (and the terminal it opened, if any) is left.
void SignalAnalysis();
