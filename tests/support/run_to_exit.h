#pragma once
// Test support: runs the whole program on the headless platform until it ends.

#include "app/startup.h"
#include "pc/headless/headless.h"

// Runs the program with command_line and returns the exit code it ended with, or -1 should it
// ever come back without one.
inline int RunToExit(const CommandLine& command_line) {
  try {
    RunProgram(command_line);
  } catch (const HeadlessExit& e) {
    return e.code;
  }
  return -1;
}
