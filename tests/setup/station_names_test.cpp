// The names the settings keep, and what the settings, defaults and macro files do when something
// other than a file of the station's own is in their place.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "config/settings.h"
#include "pc/files.h"
#include "pc/headless/headless.h"
#include "setup/config.h"
#include "setup/defaults.h"
#include "setup/macrofile.h"
#include "tests/setup/files_fixture.h"
#include "ui/fileprompt.h"

namespace fs = std::filesystem;

namespace {

// Runs work in a child process that is ended after 5 s; its exit code, or -1 when it hung.
int InChild(const std::function<int()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    _exit(work());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A name with a blank was saved cut at the blank ("my"), so the next start found no defaults
// file "my", downloaded the built-in parameters and wrote a new file over the operator's work;
// the FAX and transfer program names were cut to 11 characters on entry.
TEST_F(FilesTest, NamesWithBlanksAndLongPathsSurviveSaveAndLoad) {
  const std::string long_path = "/home/op/" + std::string(PathNameMax - 9, 'p');
  std::snprintf(ProgramConfig.defaults_file, PathNameSize, "my station.def");
  std::snprintf(ProgramConfig.editor, PathNameSize, "nano -w");
  std::snprintf(ProgramConfig.fax_program, PathNameSize, "/usr/local/bin/multimon-ng");
  std::snprintf(ProgramConfig.transfer_program, PathNameSize, "%s", long_path.c_str());
  ASSERT_EQ(DefaultsWrite(ProgramConfig.defaults_file), 0);
  ConfigSave();
  const ProgramSettings saved = ProgramConfig;

  ProgramConfig = ProgramSettings{};
  ConfigLoad();  // the file exists: no port question, no key wanted
  EXPECT_STREQ(ProgramConfig.defaults_file, "my station.def");
  EXPECT_STREQ(ProgramConfig.editor, "nano -w");
  EXPECT_STREQ(ProgramConfig.fax_program, "/usr/local/bin/multimon-ng");
  EXPECT_EQ(std::string(ProgramConfig.transfer_program), long_path);
  EXPECT_EQ(std::memcmp(&saved, &ProgramConfig, sizeof saved), 0);
  EXPECT_EQ(DefaultsRead(ProgramConfig.defaults_file), 0) << "the next start finds its defaults";
  EXPECT_FALSE(fs::exists("my"));
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A FIFO named like one of the station's files hung the start in open(), for good.
TEST_F(FilesTest, FifoInTheSettingsDefaultsOrMacrosPlaceIsRefusedAtOnce) {
  for (const char* name : {"PKDEF_.CFG", "PKDEF_.DEF", "PK.MAC"}) ASSERT_EQ(mkfifo(name, 0600), 0);
  EXPECT_EQ(InChild([] { return DefaultsRead("PKDEF_.DEF") == PcFileNotRegular ? 0 : 1; }), 0);
  EXPECT_EQ(InChild([] { return MacrosRead("PK.MAC") == PcFileNotRegular ? 0 : 1; }), 0);
  std::string box;
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  EXPECT_EQ(InChild([&] {
              ConfigLoad();
              return box.find("Can Not Be Found") != std::string::npos ? 0 : 1;
            }),
            0);
}

// Makes shared/ a directory that every user may write (as a club's station directory), holding
// a link of another user named name that points at target.
void PlantForeignLink(const char* name, const std::string& target) {
  fs::create_directory("shared");
  chmod("shared", 01777);
  const std::string at = std::string("shared/") + name;
  ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
  ASSERT_EQ(lchown(at.c_str(), 65534, 65534), 0);
}

TEST_F(FilesTest, SaveThroughAnotherUsersLinkIsRefusedWithAClearBox) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user takes root";
  WriteBytes("settings.txt", "victim's settings");
  PlantForeignLink("PKDEF_.CFG", fs::absolute("settings.txt").string());
  ASSERT_EQ(chdir("shared"), 0);
  std::string box;
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  ConfigSave();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_NE(box.find("File:PKDEF_.CFG"), std::string::npos) << box;
  EXPECT_NE(box.find("Another User's Link"), std::string::npos) << box;
  EXPECT_EQ(ReadBytes("settings.txt"), "victim's settings");
}

// A dangling link PK.LOG made F1 create the file it pointed to, without the overwrite question.
TEST_F(FilesTest, CaptureThroughAnotherUsersDanglingLinkIsRefusedAtThePrompt) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user takes root";
  const std::string target = fs::absolute("created.txt").string();
  PlantForeignLink("PK.LOG", target);
  char name[PathNameSize] = "shared/PK.LOG";
  std::string question, refusal;
  HeadlessPushKeys("\r");
  HeadlessPushAction([&] { question = HeadlessScreenText(); });
  HeadlessPushKeys("y");
  HeadlessPushAction([&] { refusal = HeadlessScreenText(); });
  HeadlessPushKeys(" \x1b");
  EXPECT_EQ(FileNamePrompt(PathNameMax, true, "wb+", name, "CAPTURE"), nullptr);
  EXPECT_NE(question.find("OK to Overwrite ?"), std::string::npos) << question;
  EXPECT_NE(refusal.find("Another User's Link: Not Followed"), std::string::npos) << refusal;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
