// The station's files on disk: what is in a file's place (a FIFO, a device, a link planted by
// another user), what a killed save leaves behind, what a full disk does to an appended record,
// and the station's fixed names in another letter case.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pc/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs work in a child process that is ended after limit_s; returns the child's exit code, or -1
// when it had to be ended (it hung) or died otherwise.
int InChild(const std::function<int()>& work, unsigned limit_s = 5) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(limit_s);
    _exit(work());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Hidden(const std::string& base) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename().string().rfind("." + base + ".", 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

// A process number that no process has (a child that has ended and been waited for).
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

class StationFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Before, opening a FIFO named like a station file waited for a writer for ever (and SIGTERM did
// not end the wait). Every way of opening gives up at once.
TEST_F(StationFilesTest, FifoInAFilesPlaceNeverBlocksAnyOpen) {
  ASSERT_EQ(mkfifo("PK.MAC", 0600), 0);
  for (const char* mode : {"rb", "r+b", "wb", "wb+", "ab", "a+"}) {
    SCOPED_TRACE(mode);
    int code = InChild([mode] {
      int result = 0;
      std::FILE* f = PcOpenFile("PK.MAC", mode, &result);
      return f == nullptr && result == PcFileNotRegular ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "hung or opened the FIFO";
  }
  EXPECT_EQ(InChild([] {
              std::string bytes;
              return PcReadFile("PK.MAC", 100, &bytes) == PcFileNotRegular ? 0 : 1;
            }),
            0);
  EXPECT_EQ(
      InChild([] { return PcAppendWhole("PK.MAC", "head", "record") == PcFileNotRegular ? 0 : 1; }),
      0);
  EXPECT_EQ(PcReplaceFile("PK.MAC", "x", 1), PcFileNotRegular);
  EXPECT_EQ(PcOpenFile("/dev/null", "rb"), nullptr) << "a device is no file of the station";
}

TEST_F(StationFilesTest, ModesOpenCreateTruncateAndAppendAsFopenDoes) {
  std::FILE* f = PcOpenFile("new.log", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("one", f);
  std::fclose(f);
  f = PcOpenFile("new.log", "a+");
  ASSERT_NE(f, nullptr);
  std::fputs("two", f);
  std::fclose(f);
  EXPECT_EQ(ReadBytes("new.log"), "onetwo");
  f = PcOpenFile("new.log", "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("ON", f);
  std::fclose(f);
  EXPECT_EQ(ReadBytes("new.log"), "ONetwo");
  f = PcOpenFile("new.log", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(ReadBytes("new.log"), "");
  int result = 0;
  EXPECT_EQ(PcOpenFile("missing.txt", "rb", &result), nullptr);
  EXPECT_EQ(result, PcFileFailed);
  EXPECT_FALSE(fs::exists("missing.txt"));
}

// A save killed between making its temporary file and renaming it left the temporary file for
// good. The next save removes what dead saves left, and nothing of a save still running.
TEST_F(StationFilesTest, LaterSaveRemovesWhatKilledSavesLeft) {
  const std::string big(4 << 20, 'x');
  for (int run = 0; run < 12; ++run) {
    pid_t pid = fork();
    if (pid == 0) {
      for (;;) PcReplaceFile("PKDEF_.CFG", big.data(), big.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + run % 4 * 7));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // A temporary file of a save that is still running (a live process) stays.
  pid_t live = fork();
  if (live == 0) {
    pause();
    _exit(0);
  }
  const std::string running = ".PKDEF_.CFG." + std::to_string(live) + "-0~";
  const std::string dead = ".PKDEF_.CFG." + std::to_string(DeadPid()) + "-3~";
  WriteBytes(running, "running");
  WriteBytes(dead, "dead");
  WriteBytes(".PKDEF_.CFG.notes~", "not a temporary file");
  // More digits than a process number has: no save of ours (and no number to overflow on).
  const std::string overlong = ".PKDEF_.CFG.9999999999-0~";
  WriteBytes(overlong, "not ours");
  WriteBytes(".PKDEF_.DEF." + std::to_string(DeadPid()) + "-0~", "another file's");

  ASSERT_EQ(PcReplaceFile("PKDEF_.CFG", "9600", 4), 0);
  EXPECT_EQ(ReadBytes("PKDEF_.CFG"), "9600");
  std::vector<std::string> left = Hidden("PKDEF_.CFG");
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {".PKDEF_.CFG.notes~", overlong, running};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(Hidden("PKDEF_.DEF").size(), 1u) << "only the saved file's own are removed";
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
}

// Appending on a full disk (here: the file-size limit, which cuts a write short just as a full
// disk does) left the part of the record that fitted, and the next record was glued onto it.
TEST_F(StationFilesTest, AppendedRecordGoesInWholeOrNotAtAll) {
  ASSERT_EQ(PcAppendWhole("log.adi", "HEAD\r\n", "<CALL:4>W1AW<EOR>\r\n"), 0);
  const std::string before = ReadBytes("log.adi");
  EXPECT_EQ(before, "HEAD\r\n<CALL:4>W1AW<EOR>\r\n") << "the head goes before the first record";
  const std::string record = "<CALL:6>KB6SIM<RST_SENT:3>599<RST_RCVD:3>579<EOR>\r\n";
  int code = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(before.size() + 20), static_cast<rlim_t>(before.size() + 20)};
    setrlimit(RLIMIT_FSIZE, &limit);
    return PcAppendWhole("log.adi", "HEAD\r\n", record) == PcFileFailed ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the append must say it failed";
  EXPECT_EQ(ReadBytes("log.adi"), before) << "no part of the record stays";
  ASSERT_EQ(PcAppendWhole("log.adi", "HEAD\r\n", record), 0);
  EXPECT_EQ(ReadBytes("log.adi"), before + record);
}

TEST_F(StationFilesTest, FixedNamesAreFoundInAnyLetterCase) {
  fs::create_directory("club");
  WriteBytes("pkdef_.cfg", "cfg");
  WriteBytes("club/Pk.Mac", "mac");
  WriteBytes("PKMES.1", "upper");
  WriteBytes("pkmes.1", "lower");
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"PKDEF_.CFG", "pkdef_.cfg"}, {"club/PK.MAC", "club/Pk.Mac"},
      {"PKMES.1", "PKMES.1"},  // the exact name first
      {"PKMES.2", "PKMES.2"},  // nothing there: the name itself, to be created
      {"Pkdef_.Cfg", "pkdef_.cfg"}, {"nodir/PK.MAC", "nodir/PK.MAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(PcStationFile(c.name), c.found) << c.name;
}

// In a directory that other users can write, a symlink planted there by another user made a save
// replace the file it pointed to, an append add to it, and a capture create its target. Such a
// link is refused; this user's own links, and any link where no one else can write, still work.
TEST_F(StationFilesTest, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user takes root";
  constexpr uid_t Other = 65534;
  fs::create_directory("home");
  WriteBytes("home/settings.txt", "victim's settings");
  WriteBytes("home/notes.txt", "victim's notes");
  const std::string home = fs::absolute("home").string();
  struct Case {
    mode_t dir_mode;
    uid_t link_owner;
    uid_t dir_owner;
    bool followed;
  };
  for (Case c :
       {Case{01777, Other, 0, false}, Case{0777, Other, 0, false}, Case{0775, Other, 0, false},
        Case{01777, 0, 0, true}, Case{01777, Other, Other, true}, Case{0755, Other, 0, true}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.dir_mode << std::dec << " link of "
                                    << c.link_owner << " in a directory of " << c.dir_owner);
    fs::remove_all("shared");
    WriteBytes("home/settings.txt", "victim's settings");
    WriteBytes("home/notes.txt", "victim's notes");
    fs::remove("home/target.log");
    ASSERT_EQ(mkdir("shared", 0700), 0);
    for (auto [link, target] :
         {std::pair{"PKDEF_.CFG", "settings.txt"}, std::pair{"PKQSO.ADI", "notes.txt"},
          std::pair{"PK.LOG", "target.log"}, std::pair{"PK.MAC", "notes.txt"}}) {
      const std::string at = std::string("shared/") + link;
      ASSERT_EQ(symlink((home + "/" + target).c_str(), at.c_str()), 0);
      ASSERT_EQ(lchown(at.c_str(), c.link_owner, c.link_owner), 0);
    }
    ASSERT_EQ(chown("shared", c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(chmod("shared", c.dir_mode), 0);

    const int refused = c.followed ? PcFileOk : PcFileForeignLink;
    EXPECT_EQ(PcReplaceFile("shared/PKDEF_.CFG", "9600 0", 6), refused);
    EXPECT_EQ(ReadBytes("home/settings.txt"), c.followed ? "9600 0" : "victim's settings");
    EXPECT_EQ(fs::is_symlink("shared/PKDEF_.CFG"), true) << "the link stays either way";

    EXPECT_EQ(PcAppendWhole("shared/PKQSO.ADI", "", "<EOR>"), refused);
    EXPECT_EQ(ReadBytes("home/notes.txt"), c.followed ? "victim's notes<EOR>" : "victim's notes");

    int result = 0;
    std::FILE* f = PcOpenFile("shared/PK.LOG", "wb+", &result);
    EXPECT_EQ(result, refused);
    EXPECT_EQ(f != nullptr, c.followed);
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(fs::exists("home/target.log"), c.followed) << "a dangling link creates its target";
    EXPECT_EQ(PcPathExists("shared/PK.LOG"), 1) << "a dangling link is something in the way";

    std::string bytes;
    EXPECT_EQ(PcReadFile("shared/PK.MAC", 100, &bytes), refused);
    EXPECT_EQ(bytes, c.followed ? ReadBytes("home/notes.txt") : "");

    // A new file in the shared directory is made there, never through a link.
    f = PcOpenFile("shared/fresh.log", "ab");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("shared/fresh.log")));
    chmod("shared", 0700);
  }
}

}  // namespace
