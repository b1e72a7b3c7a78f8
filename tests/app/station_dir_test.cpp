// A second start in a station directory that holds the files an older station keeps: the
// settings, the parameter defaults and the macros are read and downloaded, whatever the letter
// case of their names on disk (copies from a FAT disk are often in lower case), and nothing of
// the first run (the port question, the Configuration Menu, new files) happens.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/startup.h"
#include "config/macros.h"
#include "config/settings.h"
#include "device/params.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "setup/defaults.h"
#include "tests/support/program_state.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/sim_line.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// An older settings file: one line, names upper case, a drive-letter editor path, no line end.
constexpr char OlderSettings[] =
    "9600 0 1 0 0 0 12 28 4 3 33 43 32 48 56 2 3 6 4 76 18 27 32 23 3 33 3 33 3 33 1 300 "
    "PKDEF_.DEF 3f8 PKCALL.DEF PKCALL.DAT C:\\DOS\\EDIT.COM  ";

std::string OlderDefaults() {
  std::snprintf(HfValues[PlaceMSPEED], ValueSize, "33");
  uint8_t bytes[DefaultsFileSize];
  int size = DefaultsFormat(bytes);
  ParamsReset();
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

std::string OlderMacros() {
  std::string records(10 * 61, '\0');
  records.replace(0, 6, "CQ OLD");
  records.replace(61 * 9, 7, "73 ES 8");
  return records;
}

std::string Frame(const std::string& body) {
  return "\x01" + body + "\x17";
}

std::string Row(int row) {
  std::string text;
  for (const VideoCell& cell : VideoPage().cells[row]) text += static_cast<char>(cell.ch);
  return text;
}

// The windows the program leaves open when its exit ends the run are closed whichever way a case
// ends.
struct WindowsClosedAtEnd {
  ~WindowsClosedAtEnd() { WinCloseAll(); }
};

std::set<std::string> Listing() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

TEST(StationDirectory, OlderStationFilesInEitherCaseStartAndDownloadTheirParameters) {
  const struct {
    const char* settings;
    const char* defaults;
    const char* macros;
  } cases[] = {
      {"PKDEF_.CFG", "PKDEF_.DEF", "PK.MAC"},
      {"pkdef_.cfg", "pkdef_.def", "pk.mac"},
      {"Pkdef_.Cfg", "pkdef_.DEF", "Pk.Mac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    ResetProgramState(600000);
    WindowsClosedAtEnd windows;
    WinCloseAll();  // the program sets up its own screen and windows
    TempDir dir;
    const std::string defaults = OlderDefaults();
    WriteBytes(c.settings, OlderSettings);
    WriteBytes(c.defaults, defaults);
    WriteBytes(c.macros, OlderMacros());
    const std::set<std::string> before = Listing();
    SimLine line(SimPowerOn);

    std::string menu_title;
    HeadlessPushDelay(1000);
    HeadlessPushKeys("q");  // the banner
    HeadlessPushDelay(120000);
    HeadlessPushAction([&] { menu_title = Row(8); });
    HeadlessPushScan(ScanPgDn);
    HeadlessPushKeys("\r");  // Exit Program
    EXPECT_EQ(RunToExit(CommandLine{}), 0);
    EXPECT_NE(menu_title.find("Communications Menu"), std::string::npos) << menu_title;
    EXPECT_NE(line.received.find(Frame("OMP33")), std::string::npos)
        << "the station's MSPEED is downloaded";
    EXPECT_EQ(ProgramConfig.rx_rows_25, 12);
    EXPECT_EQ(ProgramConfig.scroll_back_size, 300);
    EXPECT_STREQ(ProgramConfig.editor, "C:\\DOS\\EDIT.COM");
    EXPECT_STREQ(MacroTable[0], "CQ OLD");
    EXPECT_STREQ(MacroTable[9], "73 ES 8");
    EXPECT_EQ(Listing(), before) << "no file is made beside the station's own";
    EXPECT_EQ(ReadBytes(c.settings), OlderSettings);
    EXPECT_EQ(ReadBytes(c.defaults), defaults);
  }
}

}  // namespace
