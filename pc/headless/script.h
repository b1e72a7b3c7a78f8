#pragma once
// Shared between the files of the headless backend: the input script and the clock's hooks into
// it.

#include <cstdint>

// Runs the actions at the head of the script (when run_actions is set; the clock alone only ends
// delays), ends delays whose time is up and drops clicks no driver can see. Returns true when the
// script moved on.
bool ScriptSettle(bool run_actions = true);
// The clock was set to a new value: a delay at the head starts again from it.
void ScriptClockJumped();
// True once for each key or click that comes to the head of the script (and for a click's release
// after its press was seen), as a terminal's input wakes a wait.
bool ScriptInputArrived();
// True when the head of the script waits for the program (a key or a click), or nothing is left:
// time that passes now is time the program idles.
bool ScriptWaitsForProgram();
// The clock moved; delays measure from it.
uint64_t ScriptNow();
// Back to an empty script and a fresh mouse.
void ScriptReset();
// The script moved on: the program is not stuck.
void ScriptNoteProgress();
// The program polled the keyboard or the mouse; one that polls on and on without ever waiting or
// taking anything spins, and the poll throws HeadlessStuck.
void ScriptNotePoll();
// A terminating signal waiting to be handed to the program's handler, run at a key poll or wait.
void SystemDeliverSignal();
void SystemReset();
void VideoReset();
void ClockReset();
