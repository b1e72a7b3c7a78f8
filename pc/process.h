#pragma once
// Outside programs in the user's terminal. The program hands the terminal over (normal screen,
// cooked mode, mouse reporting off), the child runs in the foreground of the terminal so that its
// keys, Ctrl-C and Ctrl-Z included, reach the child and not this program, and when it ends the
// terminal is taken back and the page drawn afresh. The tick (pc/tick.h) keeps running meanwhile.

#include <string>

// How a child went.
enum PcChildResult : int {
  PcChildDone = 0,          // it ran and ended with an exit code of its own
  PcChildNotFound,          // no such program
  PcChildNotExecutable,     // not something that can be run (no permission, not a program)
  PcChildArgumentsTooLong,  // the argument list is too long
  PcChildNoMemory,          // no memory or processes left to start it
  PcChildCrashed,           // it was ended by a signal
  PcChildFailed,            // any other reason
};

// Runs argv[0] with the arguments argv (ending with a null pointer) and the program's
// environment, without a shell: a name without a "/" is looked for on PATH. Waits for it to end.
// Returns a PcChildResult; *exit_code gets its exit code (or the signal that ended it).
int PcRunChild(const char* const* argv, int* exit_code);

// The program that PcRunChild would start for name: name itself when it holds a "/", else the
// first executable file of that name on PATH (a file that is not executable when that is all
// there is). Empty when there is none.
std::string PcFindProgram(const char* name);
