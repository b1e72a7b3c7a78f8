#pragma once
// What the tests of the viewer, help and outside programs share: a fresh program state on the
// headless platform, run in an empty directory of its own that is the current directory, with
// VORLANE_DATA pointing at a second empty directory (the installed data directory of the test).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "files/help.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "tests/support/program_state.h"

namespace fs = std::filesystem;

inline std::string ReadFileBytes(const fs::path& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const fs::path& name, const std::string& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    HelpReset();
    old_dir_ = fs::current_path();
    const char* data = std::getenv("VORLANE_DATA");
    if (data != nullptr) old_data_ = data;
    std::random_device random;
    for (;;) {
      root_ = fs::temp_directory_path() /
              ("vorlane-files-" + std::to_string(random()) + std::to_string(random()));
      if (fs::create_directory(root_)) break;
    }
    work_ = root_ / "work";
    data_ = root_ / "data";
    fs::create_directory(work_);
    fs::create_directory(data_);
    fs::current_path(work_);
    setenv("VORLANE_DATA", data_.c_str(), 1);
  }
  void TearDown() override {
    WinCloseAll();
    HelpReset();
    std::error_code error;
    fs::current_path(old_dir_, error);
    if (old_data_.empty())
      unsetenv("VORLANE_DATA");
    else
      setenv("VORLANE_DATA", old_data_.c_str(), 1);
    for (const fs::path& dir : {work_, data_})
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
  }

  // The source tree's data directory, as the test environment named it before the test.
  fs::path SourceData() const { return fs::path(old_data_); }

  fs::path old_dir_;
  std::string old_data_;
  fs::path root_, work_, data_;
};

// Text of a screen row from col, n cells, as code page 437 bytes.
inline std::string ScreenChars(int row, int col, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(VideoPage().cells[row][col + i].ch);
  return text;
}

// The row from col to its last non-blank cell.
inline std::string ScreenTrimmed(int row, int col, int n) {
  std::string text = ScreenChars(row, col, n);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
