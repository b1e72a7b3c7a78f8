// Headless outside programs: a child is a function of the test, and only the programs the test
// names are installed.

#include "pc/process.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/headless/child.h"

static std::function<int(const std::vector<std::string>&, int*)> ChildRun;
static std::vector<std::vector<std::string>> Runs;
static std::vector<std::string> Programs;

void HeadlessSetChild(
    std::function<int(const std::vector<std::string>& argv, int* exit_code)> run) {
  ChildRun = std::move(run);
}

// Refers to the live list: later children appear in it, and ChildReset empties it.
const std::vector<std::vector<std::string>>& HeadlessChildRuns() {
  return Runs;
}

void HeadlessSetPrograms(const std::vector<std::string>& names) {
  Programs = names;
}

void ChildReset() {
  ChildRun = nullptr;
  Runs.clear();
  Programs.clear();
  TickReset();
}

// Compares whole names against the test's list and does not look at the disk, so the path returned
// need not exist.
std::string PcFindProgram(const char* name) {
  if (name == nullptr || name[0] == '\0') return std::string();
  if (std::strchr(name, '/') != nullptr) return name;
  if (std::find(Programs.begin(), Programs.end(), name) == Programs.end()) return std::string();
  return std::string("/usr/bin/") + name;
}

int PcRunChild(const char* const* argv, int* exit_code) {
  *exit_code = 0;
  std::vector<std::string> args;
  // argv ends at its first null pointer; a null argv gives an empty list.
  for (const char* const* at = argv; at != nullptr && *at != nullptr; ++at) args.push_back(*at);
  // Recorded before the child runs, so the test's function already finds its own call last in
  // HeadlessChildRuns.
  Runs.push_back(args);
  if (ChildRun) return ChildRun(args, exit_code);
  return 0;
}
