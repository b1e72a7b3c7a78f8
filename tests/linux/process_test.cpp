// Outside programs on Linux: started without a shell, the causes of a failed start told apart, a
// crash seen as one, and the tick served while the child runs.

#include "pc/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/tick.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test in a fresh directory of its own, also its current directory: the tests run in
// parallel processes, and a name made of the time and an unseeded rand() was shared by tests
// that started in the same millisecond, one removing the other's files.
class ProcessTest : public ::testing::Test {
 protected:
  std::string Write(const char* name, const std::string& text, fs::perms perms) {
    fs::path path = dir_ / name;
    std::ofstream(path) << text;
    fs::permissions(path, perms);
    return path.string();
  }
  TempDir temp_;
  const fs::path& dir_ = temp_.path();
};

int RunChild(const std::vector<std::string>& args, int* code) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return PcRunChild(argv.data(), code);
}

TEST_F(ProcessTest, ResultsOfTheChild) {
  const fs::perms exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  std::string text = Write("text", "echo hi\n", fs::perms::owner_read | fs::perms::owner_write);
  std::string no_shebang = Write("no-shebang", "touch ran\n", exec);
  struct Case {
    std::vector<std::string> args;
    int result;
    int code;
  };
  const Case cases[] = {
      {{"true"}, PcChildDone, 0},  // found on PATH
      {{"/bin/sh", "-c", "exit 7"}, PcChildDone, 7},
      {{dir_.string() + "/missing"}, PcChildNotFound, 0},
      {{"no-such-program-anywhere"}, PcChildNotFound, 0},
      {{""}, PcChildNotFound, 0},
      {{text}, PcChildNotExecutable, 0},
      {{no_shebang}, PcChildNotExecutable, 0},  // not handed to a shell instead
      {{dir_.string()}, PcChildNotExecutable, 0},
      {{"/bin/sh", "-c", "kill -SEGV $$"}, PcChildCrashed, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    int code = -1;
    EXPECT_EQ(RunChild(c.args, &code), c.result);
    EXPECT_EQ(code, c.code);
  }
  EXPECT_FALSE(fs::exists("ran"));
}

TEST_F(ProcessTest, ArgumentsReachTheChildAsTheyAre) {
  std::string out = (dir_ / "out").string();
  int code = -1;
  const std::string odd = "a; rm -rf \"$HOME\" `id` $(id) *";
  ASSERT_EQ(RunChild({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", odd, out}, &code),
            PcChildDone);
  std::ifstream file(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
            odd);
}

TEST_F(ProcessTest, FindProgramOnPath) {
  EXPECT_FALSE(PcFindProgram("sh").empty());
  EXPECT_EQ(PcFindProgram("no-such-program-anywhere"), "");
  EXPECT_EQ(PcFindProgram("./relative/name"), "./relative/name");
  EXPECT_EQ(PcFindProgram(""), "");
}

std::atomic<int> Ticks{0};

TEST_F(ProcessTest, TicksAreServedWhileTheChildRuns) {
  Ticks = 0;
  PcTickInstall([] { Ticks.fetch_add(1); });
  int code = -1;
  EXPECT_EQ(RunChild({"sleep", "0.5"}, &code), PcChildDone);
  PcTickRemove();
  EXPECT_GE(Ticks.load(), 3) << "about 9 ticks pass in half a second";
  int seen = Ticks.load();
  RunChild({"true"}, &code);
  EXPECT_EQ(Ticks.load(), seen) << "no tick after the removal";
}

}  // namespace
