// The help index that the build makes and installs beside HELP.FIL: the same bytes the program
// makes, so that an installed program takes it as it is and writes nothing into the data
// directory, from any current directory.

#include <set>
#include <string>

#include "tests/files/files_fixture.h"

namespace {

using InstalledHelpTest = FilesTest;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST_F(InstalledHelpTest, BuiltIndexIsTheProgramsImageOfTheShippedHelp) {
  std::string source = ReadFileBytes(SourceData() / "HELP.FIL");
  ASSERT_FALSE(source.empty());
  std::string image;
  int topics =
      HelpBuildImage(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &image);
  EXPECT_GT(topics, HelpSmallLast);
  std::string built = ReadFileBytes(VORLANE_BUILT_HELP_INDEX);
  ASSERT_EQ(built.size(), image.size());
  EXPECT_TRUE(built == image) << "the installed PKHELP.1 differs from the program's own";
}

TEST_F(InstalledHelpTest, InstalledIndexIsUsedAndNothingIsWritten) {
  fs::copy_file(SourceData() / "HELP.FIL", data_ / "HELP.FIL");
  fs::copy_file(VORLANE_BUILT_HELP_INDEX, data_ / "PKHELP.1");
  const auto written = fs::last_write_time(data_ / "PKHELP.1");
  LoadHelpIndex();
  EXPECT_GT(HelpIndex.count, HelpSmallLast);
  EXPECT_EQ(HelpIndex.path, (data_ / "PKHELP.1").string());
  EXPECT_EQ(Names(data_), (std::set<std::string>{"HELP.FIL", "PKHELP.1"}));
  EXPECT_EQ(fs::last_write_time(data_ / "PKHELP.1"), written);
  EXPECT_TRUE(Names(work_).empty());
}

}  // namespace
