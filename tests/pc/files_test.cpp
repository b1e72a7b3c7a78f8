// Reading a file whole and looking at paths: what the help, the mail file and the prompts rely on.

#include "pc/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gives each test a new directory under /tmp, so tests running at the same time cannot touch each
// other's files.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlane-files-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern must be a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A test may leave a directory with mode 0, which rm could not empty for an ordinary user; the
    // owner's rights are put back first.
    std::string command = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Directories within name must exist already. A failed open is only an EXPECT, since ASSERT
  // cannot be used in a function that returns a value.
  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return path;
  }
  std::string dir_;
};

TEST_F(FilesTest, ReadsARegularFileWholeUpToItsLimit) {
  std::string big(200000, 'x');
  big[0] = '\0';
  big[199999] = '\xFF';
  const std::string path = Make("big", big);
  // Old content shows that a read replaces the string and does not append to it.
  std::string bytes = "left over";
  ASSERT_EQ(PcReadFile(path.c_str(), big.size(), &bytes), 0);
  EXPECT_EQ(bytes, big);  // binary and past the first block, every byte kept

  // The limit itself is allowed: 200000 bytes pass with a limit of 200000 and fail with 199999.
  EXPECT_EQ(PcReadFile(path.c_str(), big.size() - 1, &bytes), -1);
  EXPECT_TRUE(bytes.empty()) << "a file over the limit gives nothing, not its first part";

  const std::string empty = Make("empty", "");
  bytes = "left over";
  EXPECT_EQ(PcReadFile(empty.c_str(), 10, &bytes), 0);
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FilesTest, WhatIsNotARegularFileIsNotRead) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes;
  EXPECT_EQ(PcReadFile(fifo.c_str(), 100, &bytes), PcFileNotRegular)
      << "a FIFO neither blocks nor reads";
  EXPECT_EQ(PcReadFile(dir_.c_str(), 100, &bytes), PcFileNotRegular) << "a directory";
  EXPECT_EQ(PcReadFile((dir_ + "/missing").c_str(), 100, &bytes), -1);
  EXPECT_EQ(PcRegularFileSize(fifo.c_str()), -1);
  EXPECT_EQ(PcRegularFileSize(dir_.c_str()), -1);
  EXPECT_EQ(PcRegularFileSize(Make("five", "12345").c_str()), 5);
}

TEST_F(FilesTest, PathExistsTellsNothingThereFromCannotTell) {
  const std::string file = Make("file", "x");
  EXPECT_EQ(PcPathExists(file.c_str()), 1);
  EXPECT_EQ(PcPathExists(dir_.c_str()), 1);
  EXPECT_EQ(PcPathExists((dir_ + "/missing").c_str()), 0);
  // The system reports this as ENOTDIR, not ENOENT; both must count as nothing there.
  EXPECT_EQ(PcPathExists((file + "/below").c_str()), 0) << "below a file is nothing";
  if (geteuid() != 0) {  // root searches any directory
    const std::string closed = dir_ + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    Make("closed/inside", "x");
    // The rights go only after the file inside is made. Without search permission the lookup fails
    // with EACCES, so the answer is -1, not 0.
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
    EXPECT_EQ(PcPathExists((closed + "/inside").c_str()), -1);
  }
}

TEST(FilesJoin, OneSlashBetweenAndAnAbsoluteNameStands) {
  const struct {
    const char* dir;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/usr/share/vorlane", "HELP.FIL", "/usr/share/vorlane/HELP.FIL"},
      {"/usr/share/vorlane/", "HELP.FIL", "/usr/share/vorlane/HELP.FIL"},
      {"data", "PKHELP.1", "data/PKHELP.1"},
      {"", "PKHELP.1", "PKHELP.1"},
      {"data", "/etc/x", "/etc/x"},
      {"/", "x", "/x"},
  };
  // An empty directory adds no slash, which would turn the relative PKHELP.1 into a path from the
  // root.
  for (const auto& c : cases) {
    EXPECT_EQ(PcJoinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
  }
}

}  // namespace
