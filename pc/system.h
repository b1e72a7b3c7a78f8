#pragma once
// Program start and end on the platform: the terminal taken over and given back exactly as it
// was, and the signals from outside (SIGTERM, SIGHUP, SIGINT) turned into an orderly shut-down.

// Takes over the terminal for the text page (full-screen, raw keys, mouse reporting). Returns 0,
// or -1 when standard input or output is not a terminal.
int PcScreenStart();

// Gives the terminal back as it was found. Safe to call more than once.
void PcScreenStop();

// Installs the handler that runs when SIGTERM, SIGHUP or SIGINT arrives. It is called from the
// program's own flow (at its next key poll or wait), never from inside a signal handler, with the
// signal number; the program then shuts down and exits with 128 + the number.
void PcOnTerminate(void (*handler)(int signal_number));

// Ends the program with code after restoring the terminal and closing the serial device.
[[noreturn]] void PcExit(int code);
