#pragma once
// The headless stand-ins for outside programs and the tick, for tests. A child runs as a function
// the test gives (it may move the clock, as an editor that stays open for a minute would); the
// programs PcFindProgram finds are the names the test says are installed; ticks come from the
// simulated clock, one every 1/18.2 s of it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the next children do: called with their arguments, returns a PcChildResult and sets the
// exit code. Unset, a child is done at once with exit code 0.
void HeadlessSetChild(std::function<int(const std::vector<std::string>& argv, int* exit_code)> run);
// The argument lists of the children started since the reset, oldest first.
const std::vector<std::vector<std::string>>& HeadlessChildRuns();
// The names PcFindProgram finds (as "/usr/bin/<name>"); a name with a "/" is always found.
void HeadlessSetPrograms(const std::vector<std::string>& names);
// True while a tick handler is installed.
bool HeadlessTickInstalled();

// Inside the backend: the clock's step runs the ticks that fall due; the reset forgets children,
// programs and the tick.
void TickStep(uint64_t now_ms);
void ChildReset();
void TickReset();
