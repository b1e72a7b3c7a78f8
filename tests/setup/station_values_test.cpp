// What the station's files hold reaches the controller as data: list values that are none of
// their list's entries are replaced by the built-in value and named to the operator, framing
// bytes in values go behind a DLE, and a macro may hold a Ctrl-Z.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/macros.h"
#include "device/params.h"
#include "setup/defaults.h"
#include "setup/macrofile.h"
#include "setup/screens.h"
#include "setup/startload.h"
#include "tests/setup/files_fixture.h"
#include "tests/support/sim_line.h"
#include "ui/keys.h"

namespace {

// Field numbers of the text part.
constexpr int Field3rdParty = 0;
constexpr int FieldHbaud = PlaceHBAUD;
constexpr int FieldBeaconMode = PlaceBeaconMode;
constexpr int FieldMyc = PlaceMYC;
constexpr int FieldRbaud = 57 + PlaceRBAUD;
constexpr int FieldNavmsg = 57 + HfCount + PlaceNAVMSG;
constexpr int FieldCfromMode = 57 + HfCount + FaxCount + 2;
constexpr int FieldMtoMode = FieldCfromMode + 3 * (AddressSlots + 1);

// The defaults file of the built-in table with some fields of the text part replaced.
std::string DefaultsWith(const std::vector<std::pair<int, std::string>>& fields) {
  uint8_t bytes[DefaultsFileSize];
  const int length = DefaultsFormat(bytes);
  const std::string file(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
  std::vector<std::string> texts;
  size_t at = 0;
  for (int i = 0; i < DefaultsFieldCount; ++i) {
    const size_t comma = file.find(',', at);
    texts.push_back(file.substr(at, comma - at));
    at = comma + 1;
  }
  for (const auto& [field, text] : fields) texts[static_cast<size_t>(field)] = text;
  std::string out;
  for (const std::string& t : texts) out += t + ",";
  return out + file.substr(at);
}

std::vector<std::string> RejectedNames(const DefaultsRejects& rejects) {
  std::vector<std::string> names;
  for (int i = 0; i < rejects.count; ++i) {
    char name[16];
    DefaultsFieldName(rejects.fields[i], name, sizeof name);
    names.push_back(name);
  }
  return names;
}

using Names = std::vector<std::string>;

TEST_F(FilesTest, ListValuesThatAreNoneOfTheirEntriesGetTheBuiltInValueAndAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> fields;
    Names rejected;
    void (*check)();
  } cases[] = {
      {"a good file", {}, {}, [] { EXPECT_STREQ(PacketValues[0], "OFF"); }},
      {"damaged switch and host rate",
       {{Field3rdParty, "ONXXXX"}, {FieldHbaud, "19200"}},
       {"3RDPARTY", "HBAUD"},
       [] {
         EXPECT_STREQ(PacketValues[0], "OFF");
         EXPECT_STREQ(PacketValues[PlaceHBAUD], "300 ");
       }},
      {"entries without their padding are taken",
       {{Field3rdParty, "ON"}, {FieldHbaud, "300"}, {FieldRbaud, "45"}, {FieldMtoMode, "No"}},
       {},
       [] {
         EXPECT_STREQ(PacketValues[0], "ON ");
         EXPECT_STREQ(PacketValues[PlaceHBAUD], "300 ");
         EXPECT_STREQ(HfValues[PlaceRBAUD], "45 ");
         EXPECT_STREQ(Messages.mto.mode, "No  ");
       }},
      {"every kind of list",
       {{FieldBeaconMode, "NEVER"},
        {FieldRbaud, "46"},
        {FieldNavmsg, "Some"},
        {FieldCfromMode, "\x01ll "},
        {FieldMtoMode, ""}},
       {"BEACON", "RBAUD", "NAVMSG", "CFROM", "MTO"},
       [] {
         EXPECT_STREQ(PacketValues[PlaceBeaconMode], "EVERY");
         EXPECT_STREQ(HfValues[PlaceRBAUD], "45 ");
         EXPECT_STREQ(FaxValues[PlaceNAVMSG], "All ");
         EXPECT_STREQ(Messages.cfrom.mode, "All ");
         EXPECT_STREQ(Messages.mto.mode, "None");
       }},
      {"texts and numbers are taken as they are",
       {{FieldMyc, "\x01OXX"}, {3, "999"}},
       {},
       [] {
         EXPECT_STREQ(PacketValues[PlaceMYC], "\x01OXX");
         EXPECT_STREQ(PacketValues[3], "999");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamsReset();
    const std::string file = DefaultsWith(c.fields);
    // Values from before the load that the file's damaged fields must not leave behind.
    std::snprintf(PacketValues[0], ValueSize, "ON ");
    std::snprintf(Messages.mto.mode, sizeof Messages.mto.mode, "Yes ");
    DefaultsRejects rejects;
    DefaultsParse(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &rejects);
    EXPECT_EQ(RejectedNames(rejects), c.rejected);
    c.check();
  }
}

TEST_F(FilesTest, AMacroWithCtrlZIsReadWholeAndSoAreTheMacrosAfterIt) {
  std::snprintf(MacroTable[0], MacroTextSize, "SP W1AW\r");
  std::snprintf(MacroTable[1], MacroTextSize, "73 de K1ABC \x10\x1a");  // Ctrl-P Ctrl-Z
  for (int i = 2; i < MacroCount; ++i) std::snprintf(MacroTable[i], MacroTextSize, "macro %d", i);
  std::snprintf(MacroTable[5], MacroTextSize, "\x10\x1a");  // a macro of Ctrl-P Ctrl-Z alone
  char saved[MacroCount][MacroTextSize];
  std::memcpy(saved, MacroTable, sizeof saved);
  ASSERT_EQ(MacrosWrite("PK.MAC"), 0);
  MacrosReset();
  ASSERT_EQ(MacrosRead("PK.MAC"), 0);
  for (int i = 0; i < MacroCount; ++i) EXPECT_STREQ(MacroTable[i], saved[i]) << "macro " << i;

  // A Ctrl-Z after the ten records, as an editor may leave it, changes nothing.
  WriteBytes("PK.MAC", ReadBytes("PK.MAC") + "\x1a");
  MacrosReset();
  ASSERT_EQ(MacrosRead("PK.MAC"), 0);
  for (int i = 0; i < MacroCount; ++i) EXPECT_STREQ(MacroTable[i], saved[i]) << "macro " << i;
}

// The start-up load against the simulated controller.
using StartupValuesTest = FilesWithSimTest;

TEST_F(StartupValuesTest, DamagedListValuesAreNamedDownloadedAsBuiltInsAndStepOnTheScreen) {
  WriteBytes("PKDEF_.DEF", DefaultsWith({{Field3rdParty, "ONXXXX"}, {FieldHbaud, "19200"}}));
  std::string box;
  HeadlessPushDelay(1);
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  StartupLoad();
  EXPECT_NE(box.find(" Error "), std::string::npos) << box;
  EXPECT_NE(box.find("File:PKDEF_.DEF"), std::string::npos) << box;
  EXPECT_NE(box.find("Built-In Values Used For:"), std::string::npos) << box;
  EXPECT_NE(box.find("3RDPARTY HBAUD"), std::string::npos) << box;
  std::vector<std::string> sent = CommandBodies(line->received);
  ASSERT_EQ(sent.size(), 116u);
  EXPECT_EQ(sent[0], "3RN");
  EXPECT_EQ(sent[PlaceHBAUD], "HB300 ");
  EXPECT_EQ(SimParamValue(line->sim, "3R"), "N");

  // Enter on 3RDPARTY steps it and sets the controller, once.
  line->received.clear();
  HeadlessPushKeys("\r");
  HeadlessPushDelay(500);
  for (int i = 0; i < 4; ++i) HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  PacketSetupScreen();
  EXPECT_STREQ(PacketValues[0], "ON ");
  sent = CommandBodies(line->received);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "3RY");
  EXPECT_EQ(SimParamValue(line->sim, "3R"), "Y");
}

TEST_F(StartupValuesTest, FramingBytesInTheFilesValuesDoNotBreakTheDownload) {
  std::string file = DefaultsWith({{FieldMyc, "\x01OXX"}, {FieldMyc - 1, "\x17"}});
  // BTEXT, the second block of the binary part, with an ETB and an SOH of its own.
  const size_t btext = file.size() - DefaultsBinarySize + 120;
  file.replace(btext, 6, std::string("CQ\x17\x01X\0", 6));
  WriteBytes("PKDEF_.DEF", file);
  QuietErrors = true;  // the controller refuses a call sign with control bytes; no box waits
  StartupLoad();
  QuietErrors = false;
  const std::vector<std::string> sent = CommandBodies(line->received);
  ASSERT_EQ(sent.size(), 116u);
  EXPECT_EQ(sent[PlaceMYC], std::string("ML\x10\x01OXX"));
  EXPECT_EQ(sent[PlaceMYC - 1], std::string("MA\x10\x17"));
  EXPECT_TRUE(Contains(sent, std::string("BTCQ\x10\x17\x10\x01X")));
  // The controller took the text whole, framing bytes and all.
  EXPECT_EQ(SimParamValue(line->sim, "BT"), std::string("CQ\x17\x01X"));
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
