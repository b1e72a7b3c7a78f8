// The files of a station with the built-in settings and parameters, kept in tests/e2e/station for
// the end-to-end runs that start as a second run: they must stay what the program writes.
// VORLANE_GENERATE=1 writes them afresh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/setup/files_fixture.h"
#include "tests/support/station_files.h"

namespace {

std::filesystem::path StationDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "e2e" / "station";
}

TEST_F(FilesTest, StationFilesOfTheEndToEndRunsAreWhatTheProgramWrites) {
  WriteStationFiles();
  for (const char* name : {"PKDEF_.CFG", "PKDEF_.DEF"}) {
    std::string written = ReadBytes(name);
    ASSERT_FALSE(written.empty()) << name;
    std::filesystem::path kept = StationDir() / name;
    const char* generate = std::getenv("VORLANE_GENERATE");
    if (generate != nullptr && generate[0] == '1') WriteBytes(kept.string(), written);
    EXPECT_EQ(ReadBytes(kept.string()), written) << kept;
  }
}

}  // namespace
