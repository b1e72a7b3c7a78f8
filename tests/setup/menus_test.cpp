// The start-up load, the Files Menu and the colours menu, driven by keys and clicks against the
// simulated controller, with the files in an empty directory.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "setup/colours_menu.h"
#include "setup/config.h"
#include "setup/defaults.h"
#include "setup/filesmenu.h"
#include "setup/macrofile.h"
#include "setup/startload.h"
#include "tests/setup/files_fixture.h"
#include "tests/support/sim_line.h"
#include "ui/boxes.h"
#include "ui/fileprompt.h"
#include "ui/keys.h"

namespace {

using MenusTest = FilesWithSimTest;

void Down(int n) {
  for (int i = 0; i < n; ++i) HeadlessPushScan(ScanDown);
}
// A menu reads the mouse right after the key that chose an item, so an action behind that key
// would run before the item is carried out: Later() holds it until the program next waits.
void Later(std::function<void()> action) {
  HeadlessPushDelay(1);
  HeadlessPushAction(std::move(action));
}
// Page Down goes to the last item from wherever the menu stands, so callers need not know which
// item was used last.
void LeaveMenu() {
  HeadlessPushScan(ScanPgDn);
  HeadlessPushKeys("\r");
}

TEST_F(MenusTest, FirstRunDownloadsTheBuiltInsThenAsksAndWritesTheDefaultsFile) {
  std::vector<std::string> before_menu;
  std::string screen;
  // The snapshot is taken while the menu waits for its key, so it holds the complete download and
  // nothing a menu item might send.
  Later([&] {
    before_menu = CommandBodies(line->received);
    screen = HeadlessScreenText();
  });
  LeaveMenu();  // "Return To Communications Menu"
  StartupLoad();
  // This must be an assertion that stops the test, since the lines below index into the list.
  ASSERT_EQ(before_menu.size(), 116u);
  EXPECT_EQ(before_menu.front(), "3RN");
  EXPECT_EQ(before_menu[54], "BEE 000");
  EXPECT_EQ(before_menu.back(), "MBNone ");
  EXPECT_NE(screen.find(" Configuration Menu "), std::string::npos) << screen;
  EXPECT_NE(screen.find("SETUP Default Parameters"), std::string::npos) << screen;
  uint8_t expected[DefaultsFileSize];
  // The expected bytes are formatted from the values now in memory, so the file must match them
  // whatever they are.
  int length = DefaultsFormat(expected);
  EXPECT_EQ(ReadBytes("PKDEF_.DEF"),
            std::string(reinterpret_cast<char*>(expected), static_cast<size_t>(length)));
  // No key is left over, so the start-up asked exactly as often as the script answers.
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(MenusTest, SecondRunLoadsTheDefaultsAndMacrosAndDownloadsThemWithoutAsking) {
  std::snprintf(HfValues[PlaceMSPEED], ValueSize, "30");
  std::snprintf(PacketValues[PlaceMYC], ValueSize, "K1ABC    ");
  ASSERT_EQ(DefaultsWrite("PKDEF_.DEF"), 0);
  std::snprintf(MacroTable[2], MacroTextSize, "%s", std::string(60, 'q').c_str());
  ASSERT_EQ(MacrosWrite("PK.MAC"), 0);
  // Both tables go back to their built-in contents, so the values checked below can only have come
  // from the files.
  ParamsReset();
  MacrosReset();
  // No keys are queued: with both files present the start-up must get through without a menu or a
  // box.
  StartupLoad();
  std::vector<std::string> sent = CommandBodies(line->received);
  EXPECT_EQ(sent.size(), 116u);
  EXPECT_TRUE(Contains(sent, "MP30"));
  EXPECT_TRUE(Contains(sent, "MLK1ABC    "));
  EXPECT_EQ(std::string(MacroTable[2]), std::string(60, 'q'));
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(MenusTest, DefaultsFileThatExistsButCannotBeReadIsReportedAndKept) {
  // A directory of that name exists but cannot be read as a file. This separates a failed read
  // from a missing file, which would bring up the Configuration Menu of the first run.
  std::filesystem::create_directory("PKDEF_.DEF");
  std::string screen;
  Later([&] { screen = HeadlessScreenText(); });
  // One key closes the error box; the start-up then goes on with the download.
  HeadlessPushKeys(" ");
  StartupLoad();
  EXPECT_NE(screen.find("File:PKDEF_.DEF"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Can Not Be Found"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Configuration Menu"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("PKDEF_.DEF"));
  EXPECT_EQ(CommandBodies(line->received).size(), 116u);  // the built-in values went out
}

TEST_F(MenusTest, SetParameterDefaultFileKeepsTheNameAsTypedAndAddsAMissingExtension) {
  const std::string long_path = "/home/op/stations/" + std::string(200, 'n');
  const struct {
    std::string typed;
    std::string name;
  } cases[] = {
      {"test.abc", "test.abc"},
      {"mystation", "mystation.DEF"},
      {"TEST", "TEST.DEF"},
      {"verylongname", "verylongname.DEF"},
      {"club dir/my station", "club dir/my station.DEF"},
      {long_path, long_path + ".DEF"},
  };
  std::vector<std::string> after(std::size(cases));
  Down(4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    HeadlessPushKeys("\r");  // the menu comes back on the item just used
    HeadlessPushKeys(cases[i].typed + "\r");
    Later([&after, i] { after[i] = ProgramConfig.defaults_file; });
  }
  HeadlessPushKeys("\r\x1b");
  LeaveMenu();
  FilesMenu();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(after[i], cases[i].name) << i;
  EXPECT_EQ(ProgramConfig.defaults_file, cases[std::size(cases) - 1].name);  // Escape kept it
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(MenusTest, SetMacroFileAndSaveAndLoadMacrosUseTheNewName) {
  std::snprintf(MacroTable[0], MacroTextSize, "hello");
  Down(5);
  HeadlessPushKeys("\rmine\r");  // Set Macro File: mine.MAC
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");  // Save Macros
  Later([] { MacrosReset(); });
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");  // Load Macros
  LeaveMenu();
  FilesMenu();
  EXPECT_STREQ(MacroFileName, "mine.MAC");
  EXPECT_EQ(ReadBytes("mine.MAC").substr(0, 6), std::string("hello\0", 6));
  EXPECT_STREQ(MacroTable[0], "hello");
  EXPECT_FALSE(std::filesystem::exists("PK.MAC"));
}

TEST_F(MenusTest, LoadMacrosWithoutTheFileShowsTheErrorBox) {
  std::snprintf(MacroTable[1], MacroTextSize, "kept");
  Down(7);
  HeadlessPushKeys("\r");
  std::string title, first, second;
  Later([&] {
    // 25 / 2 is 12, so the box has its title in row 7 and its two lines of text in rows 8 and 9.
    title = HeadlessRowText(25 / 2 - 5);
    first = HeadlessRowText(25 / 2 - 4);
    second = HeadlessRowText(25 / 2 - 3);
  });
  HeadlessPushKeys(" ");
  LeaveMenu();
  FilesMenu();
  EXPECT_NE(title.find(" Error "), std::string::npos) << title;
  EXPECT_NE(first.find("File:PK.MAC"), std::string::npos) << first;
  EXPECT_NE(second.find("Can Not Be Found"), std::string::npos) << second;
  // A failed load leaves the macros in memory as they were.
  EXPECT_STREQ(MacroTable[1], "kept");
}

TEST_F(MenusTest, LoadedParameterDefaultsAreDownloadedAtOnce) {
  std::snprintf(HfValues[PlaceMSPEED], ValueSize, "30");
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");  // Save Parameter Defaults
  // Both values are changed after the save, to tell a value that the load restores from one it
  // leaves alone. Clearing the line here means that the 116 commands counted below all belong to
  // the load.
  Later([&] {
    std::snprintf(HfValues[PlaceMSPEED], ValueSize, "45");
    std::snprintf(PacketValues[PlacePactimeInterval], ValueSize, "099");
    line->received.clear();
  });
  Down(2);
  HeadlessPushKeys("\r");  // Load Parameter Defaults
  LeaveMenu();
  FilesMenu();
  EXPECT_STREQ(HfValues[PlaceMSPEED], "30");
  EXPECT_STREQ(PacketValues[PlacePactimeInterval], "099");  // not in the file
  std::vector<std::string> sent = CommandBodies(line->received);
  EXPECT_EQ(sent.size(), 116u);
  EXPECT_TRUE(Contains(sent, "MP30"));
  // The interval is sent although the file does not hold it: the download covers the whole tables,
  // not only the values just read.
  EXPECT_TRUE(Contains(sent, "PTA 099"));
}

TEST_F(MenusTest, SaveConfigurationStoresTheProgramNames) {
  Down(8);
  HeadlessPushKeys("\r/usr/bin/vi\r");  // Specify Editor
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\rfaxer\r");  // FAX Program
  HeadlessPushScan(ScanPgUp);
  HeadlessPushKeys("\r");  // Save Configuration
  LeaveMenu();
  FilesMenu();
  std::string file = ReadBytes("PKDEF_.CFG");
  EXPECT_EQ(file.substr(file.find("PKCALL.DAT ")), "PKCALL.DAT /usr/bin/vi faxer ") << file;
}

// The FAX and transfer program names were cut to 11 characters, and a name with a blank was saved
// cut at the blank: both are taken and saved whole, and read back so.
TEST_F(MenusTest, ProgramNamesAreTakenWholeAndReadBackAfterSaving) {
  const std::string xfer = "/opt/my tools/" + std::string(200, 'x') + " --port";
  Down(8);
  HeadlessPushKeys("\rnano -w\r");  // Specify Editor
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r/usr/local/bin/multimon-ng\r");  // FAX Program
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r" + xfer + "\r");  // External Xfer Program
  HeadlessPushScan(ScanPgUp);
  HeadlessPushKeys("\r");  // Save Configuration
  LeaveMenu();
  FilesMenu();
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_STREQ(ProgramConfig.fax_program, "/usr/local/bin/multimon-ng");
  ProgramConfig = ProgramSettings{};
  ConfigLoad();
  EXPECT_STREQ(ProgramConfig.editor, "nano -w");
  EXPECT_STREQ(ProgramConfig.fax_program, "/usr/local/bin/multimon-ng");
  EXPECT_EQ(std::string(ProgramConfig.transfer_program), xfer);
}

TEST_F(MenusTest, ColourChosenForASlotIsUsedSavedAndLoadedAgain) {
  // Prompt Text is slot 11: row 3, third column.
  Down(3);
  HeadlessPushScan(ScanEnd);
  HeadlessPushKeys("\r");
  std::string foreground;
  Later([&] { foreground = HeadlessScreenText(); });
  HeadlessPushScan(ScanPgDn);  // White
  HeadlessPushKeys("\r");
  std::string background;
  Later([&] { background = HeadlessScreenText(); });
  HeadlessPushKeys("\r");  // the current background, Blue
  uint8_t name_attr = 0;
  std::string first_row, last_row;
  Later([&] {
    // The names start at row 12, column 18, and each column is 15 wide, so the third is at 18 +
    // 30. The menu must already show this name in its new colours.
    name_attr = VideoPage().cells[12 + 3][18 + 30].attr;
    first_row = HeadlessRowText(12);
    last_row = HeadlessRowText(18);
  });
  HeadlessPushKeys("\x1b");
  ColoursMenu();
  EXPECT_NE(foreground.find("Foreground Color"), std::string::npos) << foreground;
  EXPECT_NE(foreground.find("Yellow"), std::string::npos) << foreground;
  EXPECT_NE(background.find("Background Color"), std::string::npos) << background;
  EXPECT_EQ(background.find("Yellow"), std::string::npos) << background;  // eight colours only
  // An attribute is background * 16 + foreground: blue 1 and white 15 give 1 * 16 + 15 = 31.
  EXPECT_EQ(ColourScheme[SlotPromptText], 31);
  EXPECT_EQ(ProgramConfig.colours[SlotPromptText], 31);
  EXPECT_EQ(name_attr, 31);
  EXPECT_NE(first_row.find("Setup text     Setup Border   Help Text      "), std::string::npos)
      << first_row;
  EXPECT_NE(last_row.find("Search Border  LOG Text       Log Border     "), std::string::npos)
      << last_row;

  // The next prompt shows white on blue.
  uint8_t prompt_attr = 0;
  // The action runs while the prompt is waiting, before the Escape below closes it; afterwards the
  // cell would no longer show the prompt.
  Later([&] { prompt_attr = VideoPage().cells[10][30].attr; });
  HeadlessPushKeys("\x1b");
  char name[14] = "X";
  FileNamePrompt(12, false, "w", name, "Default");
  EXPECT_EQ(prompt_attr, 31);

  ConfigSave();
  std::string file = ReadBytes("PKDEF_.CFG");
  EXPECT_NE(file.find(" 32 48 56 2 3 6 4 76 31 27 "), std::string::npos) << file;
  WinCloseAll();
  ResetProgramState();
  // The built-in colour must be back first, or the check after ConfigLoad() would pass without
  // anything being read.
  EXPECT_EQ(ColourScheme[SlotPromptText], 18);
  ConfigLoad();
  EXPECT_EQ(ColourScheme[SlotPromptText], 31);
}

TEST_F(MenusTest, ColoursMenuClicks) {
  // A click on "Error Border" (row 3, third column) opens the foreground menu at once; the two
  // current colours chosen again keep the attribute. A right click does nothing; a click on the
  // footer leaves.
  HeadlessMouseClick(1, 18 + 30 + 3, 12 + 3);
  std::string screen;
  Later([&] { screen = HeadlessScreenText(); });
  // Each Enter accepts the entry that its menu opens on, first the foreground and then the
  // background.
  HeadlessPushKeys("\r\r");
  HeadlessMouseClick(2, 18 + 2, 12);
  // The last row of names is 18, so row 19 is the footer. This click ends the menu, and no Escape
  // is queued.
  HeadlessMouseClick(1, 40, 19);
  ColoursMenu();
  EXPECT_NE(screen.find("Foreground Color"), std::string::npos) << screen;
  EXPECT_EQ(ColourScheme[SlotErrorBorder], 76);
  // The right click was aimed at the first name in the top row, and its colour must be unchanged.
  EXPECT_EQ(ColourScheme[SlotSetupText], 3);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
