#pragma once
// Program start and end on the platform: the terminal taken over and given back exactly as it
// was, and every signal that ends a program (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1 ...) turned
// into an orderly shut-down. A crash gives the terminal back before the program dies.

// Takes over the terminal for the text page (full-screen, raw keys, mouse reporting). Returns 0,
// or -1 when standard input or output is not a terminal or the terminal cannot be used (the
// reason has then been written to standard error).
int PcScreenStart();

// Gives the terminal back as it was found. Safe to call more than once.
void PcScreenStop();

// Installs the handler that runs when a signal that ends programs arrives. It is called once, from
// the program's own flow (at its next key poll or wait), never from inside a signal handler, with
// the signal number; the program then shuts down and exits with 128 + the number. It is called
// with 0 when the operator quits where the program cannot (the terminal-size message): the
// program then shuts down and exits with 0.
void PcOnTerminate(void (*handler)(int signal_number));

// The program has begun its orderly shut-down. From now on the handler is not called again, a
// repeated hang-up or SIGTERM changes nothing, and only a second SIGINT (not one right behind the
// first) ends the program at once.
void PcShutdownStarted();

// True once a signal asked the program to end or the terminal went away, also when that comes
// during the shut-down and whether or not it has been served yet: nothing may wait for the
// operator any more, and a wait outside the idle step that sees it ends, so that it is served.
bool PcEndRequested();

// Installs the handler that runs when the serial device went away. It is called from the
// program's own flow (at its next key poll or wait) while the device stays lost, also from inside
// the handler's own waits (it keeps its own state), and not once the shut-down has begun.
void PcOnSerialLost(void (*handler)());

// Ends the program with code after restoring the terminal and closing the serial device.
[[noreturn]] void PcExit(int code);
