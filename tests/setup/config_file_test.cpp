// The settings file PKDEF_.CFG: its line byte for byte, the reader on good and bad input, the
// first run that asks for the COM port, and the mail override and colours applied after reading.

#include "setup/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/setup/files_fixture.h"
#include "ui/keys.h"

namespace {

// The 39 items in order: baud rate, COM port, four switches, two window heights, interrupt line,
// 21 colours (items 10 to 30), reserved word, scroll-back size, defaults file, port base in hex,
// call file, call data file and three program names. The three blanks at the end are the
// separators before three empty program names; cases below cut the line by its length, so they
// must stay.
constexpr char BuiltinLine[] =
    "9600 0 1 0 1 0 15 28 4 3 33 43 32 48 56 2 3 6 4 76 18 27 32 23 3 33 3 33 3 33 1 200 "
    "PKDEF_.DEF 3f8 PKCALL.DEF PKCALL.DAT   ";

// The text is taken by the length ConfigFormat returns, so nothing here rests on a terminator and
// the closing blanks are kept.
std::string Format(const ProgramSettings& s) {
  char line[ConfigLineSize];
  int length = ConfigFormat(s, line);
  return std::string(line, static_cast<size_t>(length));
}

// start comes in by value, so the caller's settings stay as they were and the result shows which
// fields the reader changed. The count put in fields includes items that were read but refused for
// their value.
ProgramSettings Scan(const std::string& text, ProgramSettings start = ProgramSettings{},
                     int* fields = nullptr) {
  int n = ConfigScan(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &start);
  if (fields != nullptr) *fields = n;
  return start;
}

// Compares the written lines, so a field that ConfigFormat left out would make no difference here.
bool Same(const ProgramSettings& a, const ProgramSettings& b) {
  return Format(a) == Format(b);
}

// Every field away from its built-in value, the names at their capacity, an empty editor before
// non-empty program names.
ProgramSettings Unusual() {
  // The values must also be ones the reader accepts, or the round trip would not give them back:
  // port 3 goes with interrupt 3 and base 0x2E8, 19 rows is the largest 25-line window and 900 the
  // largest scroll-back.
  ProgramSettings s;
  s.baud_rate = 1200;
  s.com_port = 3;
  s.irq = 3;
  s.port_base = 0x2E8;
  s.init_pk232 = 0;
  s.init_mouse_cursor = 1;
  s.unknown_command_errors = 0;
  s.save_restore_mail = 1;
  s.rx_rows_25 = 19;
  s.rx_rows_43 = 1;
  for (int i = 0; i < ColourSlotCount; ++i) s.colours[i] = static_cast<int16_t>(255 - i);
  s.reserved = -32768;
  s.scroll_back_size = 900;
  std::strcpy(s.defaults_file, "ABCDEFGH.DEF1");
  std::strcpy(s.call_file, "C.DEF");
  std::strcpy(s.call_data_file, "D.DAT");
  s.editor[0] = '\0';
  std::strcpy(s.fax_program, "FAXPROGRAM1");
  std::strcpy(s.transfer_program, "X");
  return s;
}

// BuiltinLine serves as a good file in the tests below; this check ties it to the real built-in
// settings.
TEST(ConfigLine, BuiltInSettingsGiveTheBuiltInLine) {
  EXPECT_EQ(Format(ProgramSettings{}), BuiltinLine);
}

TEST(ConfigLine, BuiltInColoursAreTheColourDisplaysScheme) {
  ProgramSettings s;
  for (int i = 0; i < ColourSlotCount; ++i) EXPECT_EQ(s.colours[i], ColourSchemeColour[i]) << i;
}

TEST(ConfigLine, EveryFieldSurvivesWritingAndReading) {
  ProgramSettings unusual = Unusual();
  std::string line = Format(unusual);
  int fields = 0;
  ProgramSettings read = Scan(line, ProgramSettings{}, &fields);
  EXPECT_EQ(fields, ConfigFieldCount);
  EXPECT_TRUE(Same(read, unusual)) << Format(read) << "\n" << line;
  // The empty editor leaves two blanks side by side. If the reader took them as one, FAXPROGRAM1
  // would land in the editor.
  EXPECT_STREQ(read.editor, "");
  EXPECT_STREQ(read.fax_program, "FAXPROGRAM1");
  EXPECT_EQ(read.reserved, -32768);
  // The searched text is 15 characters, a blank, 13 of name and a blank, so the port base must
  // follow the defaults file name directly, in lower-case hex without a prefix.
  EXPECT_EQ(line.find("2e8"), line.find(" ABCDEFGH.DEF1 ") + 15);
}

TEST(ConfigLine, EveryNameReadsBackWhole) {
  // Exactly PathNameMax characters. names keeps only a pointer into this string, so it has to
  // outlive the loop.
  const std::string longest = "/" + std::string(PathNameMax - 1, 'p');
  const char* names[] = {
      "mystation.DEF",
      "/home/op/Stations/club.def",
      "my file",
      "nano -w",
      "/opt/my editor/ed -x",
      "\"quoted\"",
      "back\\slash",
      "tab\there",
      longest.c_str(),
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ProgramSettings s;
    // All six fields get the name, so a mistake about where a quoted one ends would shift its
    // neighbours too. field is a plain pointer, hence PathNameSize and not sizeof.
    for (char* field : {s.defaults_file, s.call_file, s.call_data_file, s.editor, s.fax_program,
                        s.transfer_program})
      std::snprintf(field, PathNameSize, "%s", name);
    ProgramSettings read = Scan(Format(s), ProgramSettings{});
    EXPECT_TRUE(Same(read, s));
    EXPECT_STREQ(read.defaults_file, name);
    EXPECT_STREQ(read.transfer_program, name);
  }
}

TEST(ConfigLine, ANameWithABlankIsQuotedAndTheOthersStayAsTheyWere) {
  ProgramSettings s;
  std::strcpy(s.editor, "nano -w");
  std::strcpy(s.fax_program, "FAX");
  std::string line = Format(s);
  EXPECT_NE(line.find(" PKDEF_.DEF 3f8 PKCALL.DEF PKCALL.DAT \"nano -w\" FAX "), std::string::npos)
      << line;
  EXPECT_EQ(line.back(), ' ');  // the empty transfer program as before
}

// Each case starts from the built-in settings; the field named keeps its built-in value when the
// file's item is not acceptable for it.
struct ScanCase {
  // fields counts the items read, not those taken: a baud rate of 300 is refused but counted,
  // while 1x in a number's place stops the reading and is not counted. text is a std::string so
  // that a case can hold a NUL, and check is a plain function pointer, so its lambda can capture
  // nothing.
  const char* what;
  std::string text;
  int fields;
  void (*check)(const ProgramSettings&);
};

// field counts from 1. start moves past field - 1 blanks and the item up to the next blank is
// replaced: field 2 with "4" turns "9600 0 1" into "9600 4 1". The highest usable field is 38; the
// 39th has no blank after it, so end would be npos and substr would throw.
std::string BuiltinWith(int field, const std::string& item) {
  std::string line = BuiltinLine;
  size_t start = 0;
  for (int f = 1; f < field; ++f) start = line.find(' ', start) + 1;
  size_t end = line.find(' ', start);
  return line.substr(0, start) + item + line.substr(end);
}

// Where a case cuts BuiltinLine by sizeof, the terminator counts too: sizeof - 3 drops two of the
// three closing blanks and leaves one before the editor, sizeof - 4 drops all three and ends the
// line at PKCALL.DAT.
const ScanCase ScanCases[] = {
    {"empty file", "", 0,
     [](const ProgramSettings& s) { EXPECT_TRUE(Same(s, ProgramSettings{})); }},
    {"blanks only", "  \r\n ", 0,
     [](const ProgramSettings& s) { EXPECT_TRUE(Same(s, ProgramSettings{})); }},
    {"ends after two items", "2400 2", 2,
     [](const ProgramSettings& s) {
       EXPECT_EQ(s.baud_rate, 2400);
       EXPECT_EQ(s.com_port, 2);
       // The text ends before the interrupt line and the port base; both follow from port 2.
       EXPECT_EQ(s.irq, 4);
       EXPECT_EQ(s.port_base, 0x3E8);
       EXPECT_EQ(s.rx_rows_25, 15);
     }},
    {"garbage", "\x01\xff\xfe garbage", 0,
     [](const ProgramSettings& s) { EXPECT_TRUE(Same(s, ProgramSettings{})); }},
    {"a word where a number belongs stops the reading", "4800 1 1 0 1 0 12 x 4", 7,
     [](const ProgramSettings& s) {
       EXPECT_EQ(s.baud_rate, 4800);
       EXPECT_EQ(s.rx_rows_25, 12);
       EXPECT_EQ(s.rx_rows_43, 28);
     }},
    {"number with letters after it", "4800 1x", 1,
     [](const ProgramSettings& s) { EXPECT_EQ(s.com_port, 0); }},
    {"COM port 4 (index 4)", BuiltinWith(2, "4"), 39,
     [](const ProgramSettings& s) {
       EXPECT_EQ(s.com_port, 0);
       EXPECT_EQ(s.port_base, 0x3F8);
     }},
    {"negative COM port", BuiltinWith(2, "-1"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.com_port, 0); }},
    {"baud rate not offered", BuiltinWith(1, "300"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.baud_rate, 9600); }},
    {"overlong number", BuiltinWith(1, "9600000000000000000000000000000000000"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.baud_rate, 9600); }},
    {"switch out of 0/1", BuiltinWith(5, "7"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.unknown_command_errors, 1); }},
    {"25-line window of 0 rows", BuiltinWith(7, "0"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.rx_rows_25, 15); }},
    {"25-line window of 20 rows", BuiltinWith(7, "20"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.rx_rows_25, 15); }},
    {"25-line window of 19 rows", BuiltinWith(7, "19"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.rx_rows_25, 19); }},
    {"43-line window of 38 rows", BuiltinWith(8, "38"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.rx_rows_43, 28); }},
    {"43-line window of 37 rows", BuiltinWith(8, "37"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.rx_rows_43, 37); }},
    {"scroll-back of 19 lines", BuiltinWith(32, "19"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.scroll_back_size, 200); }},
    {"scroll-back of 901 lines", BuiltinWith(32, "901"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.scroll_back_size, 200); }},
    {"scroll-back of 20 lines", BuiltinWith(32, "20"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.scroll_back_size, 20); }},
    {"scroll-back of 900 lines", BuiltinWith(32, "900"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.scroll_back_size, 900); }},
    {"negative colour", BuiltinWith(10, "-3"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.colours[0], 3); }},
    {"colour above a byte", BuiltinWith(11, "256"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.colours[1], 33); }},
    {"colour with the blink bit", BuiltinWith(11, "143"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.colours[1], 143); }},
    {"reserved word kept as it is", BuiltinWith(31, "-7"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.reserved, -7); }},
    {"interrupt line and port base follow the COM port", BuiltinWith(9, "5"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.irq, 4); }},
    {"port base of another port", BuiltinWith(34, "2f8"), 39,
     [](const ProgramSettings& s) { EXPECT_EQ(s.port_base, 0x3F8); }},
    {"port base that is no number", BuiltinWith(34, "xyz"), 33,
     [](const ProgramSettings& s) { EXPECT_STREQ(s.call_file, "PKCALL.DEF"); }},
    {"a long name kept whole", BuiltinWith(33, "/home/op/stations/abcdefghijklmnopqrstuvwxyz.def"),
     39,
     [](const ProgramSettings& s) {
       EXPECT_STREQ(s.defaults_file, "/home/op/stations/abcdefghijklmnopqrstuvwxyz.def");
     }},
    {"a name too long for its field is not taken, not cut", BuiltinWith(33, std::string(256, 'D')),
     39, [](const ProgramSettings& s) { EXPECT_STREQ(s.defaults_file, "PKDEF_.DEF"); }},
    {"an editor of 255 characters is taken, one of 256 is not",
     std::string(BuiltinLine).substr(0, sizeof BuiltinLine - 3) + std::string(255, 'E') + " " +
         std::string(256, 'F') + " X",
     39,
     [](const ProgramSettings& s) {
       // A refused name still uses up its place: the 256 F's leave the fax program empty, and X is
       // read as the transfer program.
       EXPECT_EQ(std::string(s.editor), std::string(255, 'E'));
       EXPECT_STREQ(s.fax_program, "");
       EXPECT_STREQ(s.transfer_program, "X");
     }},
    {"quoted names read back whole",
     [] {
       // The three closing blanks are dropped below, since each name added brings its own blank in
       // front.
       std::string line = BuiltinWith(33, "\"my station.def\"");
       return line.substr(0, line.size() - 3) +
              " \"nano -w\" \"/opt/fax tools/fax\" \"a \\\"q\\\" \\\\b\"";
     }(),
     39,
     [](const ProgramSettings& s) {
       EXPECT_STREQ(s.defaults_file, "my station.def");
       EXPECT_STREQ(s.editor, "nano -w");
       EXPECT_STREQ(s.fax_program, "/opt/fax tools/fax");
       EXPECT_STREQ(s.transfer_program, "a \"q\" \\b");
     }},
    {"a quote never closed ends the reading", BuiltinWith(33, "\"PKDEF_.DEF 3f8"), 32,
     [](const ProgramSettings& s) { EXPECT_STREQ(s.defaults_file, "PKDEF_.DEF"); }},
    {"an empty quoted name where a name must be ends the reading", BuiltinWith(35, "\"\""), 34,
     [](const ProgramSettings& s) { EXPECT_STREQ(s.call_file, "PKCALL.DEF"); }},
    {"a NUL inside quotes ends the reading", BuiltinWith(35, std::string("\"a\0b\"", 5)), 34,
     [](const ProgramSettings& s) { EXPECT_STREQ(s.call_file, "PKCALL.DEF"); }},
    {"program names with blanks",
     std::string(BuiltinLine).substr(0, sizeof BuiltinLine - 3) + "my editor fax xfer", 39,
     [](const ProgramSettings& s) {
       // Without quotes each blank ends a name, so xfer would be a 40th item and is left unread.
       EXPECT_STREQ(s.editor, "my");
       EXPECT_STREQ(s.fax_program, "editor");
       EXPECT_STREQ(s.transfer_program, "fax");
     }},
    {"a line end after the call data file",
     std::string(BuiltinLine).substr(0, sizeof BuiltinLine - 4) + "\r\n", 36,
     [](const ProgramSettings& s) { EXPECT_TRUE(Same(s, ProgramSettings{})); }},
    {"items on lines of their own",
     "1200\n1\n1\n0\n1\n0\n10\n20\n3\n3 33 43 32 48 56 2 3 6 4 76 18 27 32 23 3 33 3 33 3 33\n1\n"
     "300\nA.DEF\n2f8\nB\nC",
     36,
     [](const ProgramSettings& s) {
       EXPECT_EQ(s.com_port, 1);
       EXPECT_EQ(s.rx_rows_25, 10);
       EXPECT_EQ(s.scroll_back_size, 300);
       EXPECT_STREQ(s.defaults_file, "A.DEF");
       EXPECT_STREQ(s.call_data_file, "C");
     }},
};

TEST(ConfigScan, BadItemsAreNotTaken) {
  for (const ScanCase& c : ScanCases) {
    SCOPED_TRACE(c.what);
    int fields = -1;
    ProgramSettings read = Scan(c.text, ProgramSettings{}, &fields);
    EXPECT_EQ(fields, c.fields);
    c.check(read);
    // Holds after every case, whatever items 9 and 34 said: the interrupt line and base belong to
    // the port that was kept.
    EXPECT_EQ(read.port_base, ComPorts[read.com_port].port_base);
    EXPECT_EQ(read.irq, ComPorts[read.com_port].irq);
  }
}

TEST(ConfigScan, AShortFileLeavesTheLaterFieldsAsTheyWere) {
  // Starting from unusual values tells a field left alone from one put back to its built-in value.
  ProgramSettings start = Unusual();
  ProgramSettings read = Scan("2400 1 1 0", start);
  EXPECT_EQ(read.baud_rate, 2400);
  EXPECT_EQ(read.com_port, 1);
  EXPECT_EQ(read.irq, 3);
  EXPECT_EQ(read.port_base, 0x2F8);
  EXPECT_EQ(read.init_mouse_cursor, 0);
  EXPECT_EQ(read.unknown_command_errors, 0);  // as it was, not the built-in 1
  EXPECT_EQ(read.scroll_back_size, 900);
  EXPECT_STREQ(read.fax_program, "FAXPROGRAM1");
}

TEST_F(FilesTest, FirstRunAsksForThePortAndWritesTheSettings) {
  MailOverride = 1;
  std::string title;
  // The input is queued before ConfigLoad, which runs the menu to its end. The action comes first
  // so that it reads the title while the list is still open.
  HeadlessPushAction([&] { title = HeadlessRowText(12); });
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");
  ConfigLoad();
  EXPECT_NE(title.find(" Enter Com Port # "), std::string::npos) << title;
  EXPECT_EQ(ProgramConfig.com_port, 1);
  EXPECT_EQ(ProgramConfig.save_restore_mail, 0);  // no settings file: the override does nothing
  std::string expected = BuiltinLine;
  expected.replace(expected.find("9600 0"), 6, "9600 1");
  expected.replace(expected.find(" 4 3 33"), 7, " 3 3 33");
  expected.replace(expected.find("3f8"), 3, "2f8");
  EXPECT_EQ(ReadBytes("PKDEF_.CFG"), expected);
}

TEST_F(FilesTest, FirstRunWithTheFirstPortWritesExactlyTheBuiltInLine) {
  HeadlessPushKeys("\r");
  ConfigLoad();
  EXPECT_EQ(ReadBytes("PKDEF_.CFG"), BuiltinLine);
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, MailOverrideReplacesTheFilesSwitchWhenTheFileExists) {
  struct Case {
    int16_t override_value;
    const char* file_value;
    int16_t result;
  };
  // -1 leaves the file's switch alone; 0 and 1 replace it.
  for (Case c : {Case{-1, "1", 1}, Case{-1, "0", 0}, Case{1, "0", 1}, Case{0, "1", 0}}) {
    WriteBytes("PKDEF_.CFG", BuiltinWith(6, c.file_value));
    // Clears the value of the round before, which could otherwise pass for the one loaded.
    ProgramConfig = ProgramSettings{};
    MailOverride = c.override_value;
    ConfigLoad();
    EXPECT_EQ(ProgramConfig.save_restore_mail, c.result) << c.override_value << c.file_value;
    EXPECT_EQ(HeadlessPending(), 0u);  // no menu, no box
  }
}

TEST_F(FilesTest, ColoursOfTheFileAreUsedOnAColourDisplayOnly) {
  WriteBytes("PKDEF_.CFG", BuiltinWith(10 + SlotPromptText, "31"));
  ConfigLoad();
  EXPECT_EQ(ColourScheme[SlotPromptText], 31);
  EXPECT_EQ(ProgramConfig.colours[SlotPromptText], 31);

  // The display turns monochrome, the scheme is chosen anew and ProgramConfig is cleared, so the
  // 31 found below can only come from the file.
  HeadlessSetMonochrome(true);
  ColourSchemeSelect(true);
  ProgramConfig = ProgramSettings{};
  ConfigLoad();
  EXPECT_EQ(ColourScheme[SlotPromptText], 7);
  EXPECT_EQ(ColourScheme[SlotErrorBorder], 15);
  EXPECT_EQ(ProgramConfig.colours[SlotPromptText], 31);  // kept for the next colour display
  // The save takes the colours from ProgramConfig, not from the scheme in use, so a run on a
  // monochrome display does not wipe those in the file.
  ConfigSave();
  EXPECT_EQ(ReadBytes("PKDEF_.CFG"), BuiltinWith(10 + SlotPromptText, "31"));
}

TEST_F(FilesTest, SaveKeepsTheFilesPermissions) {
  WriteBytes("PKDEF_.CFG", "old");
  std::filesystem::permissions("PKDEF_.CFG", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write |
                                                 std::filesystem::perms::group_read);
  ProgramConfig.baud_rate = 4800;
  ConfigSave();
  // The new bytes show that the save went through, so the mode checked next is not just that of a
  // file left untouched.
  EXPECT_EQ(ReadBytes("PKDEF_.CFG").substr(0, 5), "4800 ");
  EXPECT_EQ(std::filesystem::status("PKDEF_.CFG").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// A name taken by a directory can be neither written nor read, even by root.
TEST_F(FilesTest, SettingsFileThatCannotBeWrittenOrReadGetsTheErrorBox) {
  std::filesystem::create_directory("PKDEF_.CFG");
  std::string box;
  // The box waits for a key, so the action that reads it and the blank that closes it are queued
  // before the save.
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  ProgramConfig.baud_rate = 2400;
  ConfigSave();
  EXPECT_NE(box.find("File:PKDEF_.CFG"), std::string::npos) << box;
  EXPECT_NE(box.find("Can Not Be Assigned"), std::string::npos) << box;
  EXPECT_TRUE(std::filesystem::is_directory("PKDEF_.CFG"));

  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  ConfigLoad();
  // A name that exists but cannot be read gives this box, not the port menu of a first run, and
  // the settings in memory stay.
  EXPECT_NE(box.find("Can Not Be Found"), std::string::npos) << box;
  EXPECT_EQ(ProgramConfig.baud_rate, 2400);
  EXPECT_EQ(HeadlessPending(), 0u);
}

}  // namespace
