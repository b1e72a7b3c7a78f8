// The names the view and edit menus use: the message and note files under the names they have on
// disk (a copy from a FAT disk is often in lower case), and a typed name as long as a path gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "files/outside.h"
#include "files/tickpoll.h"
#include "pc/headless/child.h"
#include "tests/files/files_fixture.h"
#include "ui/keys.h"

namespace {

class OutsideNamesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    OutsideReset();
    CurrentMode = 13;  // the main menu's "Call Editor": no tick poller
    std::snprintf(ProgramConfig.editor, sizeof ProgramConfig.editor, "ed");
  }
  void TearDown() override {
    TickPollReset();
    FilesTest::TearDown();
  }
};

void ChooseItem(int item) {
  for (int i = 0; i < item; ++i) HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");
  HeadlessPushDelay(1);
}

TEST_F(OutsideNamesTest, MessageAndNoteFilesAreEditedUnderTheirNamesOnDisk) {
  WriteFileBytes("pkmes.1", "from a FAT disk");
  WriteFileBytes("Pknote.2", "note");
  for (int item : {0, 1, 6}) {
    ChooseItem(item);
    ViewOrEditFile(OutsideEdit);
  }
  const auto& runs = HeadlessChildRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"ed", "pkmes.1"}));
  EXPECT_EQ(runs[1], (std::vector<std::string>{"ed", "PKMES.2"})) << "none there: the fixed name";
  EXPECT_EQ(runs[2], (std::vector<std::string>{"ed", "Pknote.2"}));

  ChooseItem(0);
  HeadlessPushAction([] { EXPECT_EQ(ScreenTrimmed(1, 0, 80), "from a FAT disk"); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  ViewOrEditFile(OutsideView);
  EXPECT_EQ(HeadlessPending(), 0u);
}

// The typed name held 64 characters; a longer path was cut.
TEST_F(OutsideNamesTest, TypedNameAsLongAsAPathIsViewedAndEditedWhole) {
  const std::string folder = "Station Logs/" + std::string(120, 'd');
  fs::create_directories(folder);
  const std::string name = folder + "/" + std::string(PathNameMax - folder.size() - 1, 'f');
  WriteFileBytes(name, "long way down\n");
  ChooseItem(7);
  HeadlessPushKeys(name);  // the field is full: it waits for Enter
  HeadlessPushKeys("\r");
  HeadlessPushAction([] { EXPECT_EQ(ScreenTrimmed(1, 0, 80), "long way down"); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  ViewOrEditFile(OutsideView);
  EXPECT_EQ(std::string(LastViewName), name);

  ChooseItem(7);
  HeadlessPushKeys(name + "\r");
  ViewOrEditFile(OutsideEdit);
  ASSERT_EQ(HeadlessChildRuns().size(), 1u);
  EXPECT_EQ(HeadlessChildRuns()[0][1], name);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
