// The parameter defaults file and the macro file: their bytes, what survives writing and reading,
// and damaged files.

#include "setup/defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "setup/macrofile.h"
#include "tests/setup/files_fixture.h"

namespace {

// Builds the file's bytes in memory, with no disk involved; the returned length tells how much of
// the buffer is used.
std::string Formatted() {
  uint8_t bytes[DefaultsFileSize];
  int n = DefaultsFormat(bytes);
  return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
}

// Length of the text part: up to and including the 154th comma.
size_t TextPart(const std::string& file) {
  // at ends one past the last comma, so the result is both the length of the text part and the
  // offset where the binary part begins. Too few commas give npos.
  size_t at = 0;
  for (int i = 0; i < DefaultsFieldCount; ++i) {
    at = file.find(',', at);
    if (at == std::string::npos) return std::string::npos;
    ++at;
  }
  return at;
}

// The length is passed along, so a NUL does not cut the bytes short on their way to the parser.
void Parse(const std::string& bytes) {
  DefaultsParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Every value of the table as one text, to compare two states.
std::string TableText() {
  // The bar after each value keeps a shift visible: AB and C would otherwise read the same as A
  // and BC.
  std::string text;
  for (int g = GroupPacket; g <= GroupFax; ++g)
    for (int p = 0; p < ParamCountOf(static_cast<ParamGroup>(g)); ++p)
      text += std::string(ParamValue(static_cast<ParamGroup>(g), p)) + "|";
  for (const char* t :
       {Messages.unproto, Messages.btext, Messages.ctext, Messages.aab, Messages.mbx1,
        Messages.mbx2, Messages.mdprmpt, Messages.navmsg_list, Messages.navstn_list})
    text += std::string(t) + "|";
  for (const AddressList* list :
       {&Messages.cfrom, &Messages.dfrom, &Messages.mfrom, &Messages.mto}) {
    text += std::string(list->mode) + "|";
    for (const auto& call : list->calls) text += std::string(call) + "|";
  }
  return text;
}

// The text goes through %s, so a percent sign in it stays one. At most size - 1 characters fit;
// the rest is cut.
void Set(char* value, size_t size, const std::string& text) {
  std::snprintf(value, size, "%s", text.c_str());
}

// Every kind of value changed, the texts at their full length.
void ChangeEverything() {
  // Values are compared byte for byte after the round trip, so short ones carry their padding, as
  // in "K1ABC-15 " and "Yes ". The PACTIME interval and MFILTER must stay out of this list: the
  // file does not hold them, so a change there would be lost.
  Set(PacketValues[PlaceMYC], ValueSize, "K1ABC-15 ");
  Set(PacketValues[PlaceHBAUD], ValueSize, "1200");
  Set(PacketValues[PlaceBeaconMode], ValueSize, "AFTER");
  Set(PacketValues[PlaceBeaconInterval], ValueSize, "030");
  Set(HfValues[PlaceMSPEED], ValueSize, "35");
  Set(HfValues[PlaceMYIDENT], ValueSize, "ABCDEFG");
  Set(FaxValues[12], ValueSize, "FFFF");
  Set(FaxValues[PlaceNAVMSG], ValueSize, "Yes ");
  Set(Messages.navmsg_list, sizeof Messages.navmsg_list, "ABCDEFGHIJKLM");
  Set(Messages.navstn_list, sizeof Messages.navstn_list, "Z");
  Set(Messages.unproto, sizeof Messages.unproto, std::string(120, 'U'));
  Set(Messages.btext, sizeof Messages.btext, "beacon text");
  Set(Messages.ctext, sizeof Messages.ctext, std::string(119, 'C'));
  Set(Messages.aab, sizeof Messages.aab, std::string(24, 'A'));
  Set(Messages.mbx1, sizeof Messages.mbx1, "W1AW-10");
  Set(Messages.mbx2, sizeof Messages.mbx2, "N0CALL-151");
  Set(Messages.mdprmpt, sizeof Messages.mdprmpt, std::string(80, 'M'));
  Set(Messages.mto.mode, sizeof Messages.mto.mode, "No  ");
  Set(Messages.mto.calls[0], 11, "KA1XYZ-1  ");
  Set(Messages.mto.calls[7], 11, "LASTSLOT10");
  Set(Messages.cfrom.mode, sizeof Messages.cfrom.mode, "Yes ");
}

TEST_F(FilesTest, BuiltInTableGivesTheLayoutsBytes) {
  std::string file = Formatted();
  size_t text = TextPart(file);
  ASSERT_NE(text, std::string::npos);
  EXPECT_EQ(file.size(), text + DefaultsBinarySize);
  EXPECT_LE(file.size(), static_cast<size_t>(DefaultsFileSize));
  // Six places of three characters, each with its comma, make the 24 bytes; ON is filled out with
  // a blank.
  EXPECT_EQ(file.substr(0, 24), "OFF,ON ,OFF,000,OFF,ON ,");
  EXPECT_EQ(file.find('\n'), std::string::npos);
  // HF begins after the 57th comma with ABAUD, FAX after the 83rd with BITINV; the blank FAX
  // places are one blank each; the address lists end the text part.
  std::string text_part = file.substr(0, text);
  size_t at = 0;
  for (int i = 0; i < 57; ++i) at = text_part.find(',', at) + 1;
  EXPECT_EQ(text_part.substr(at, 4), "110,");
  for (int i = 57; i < 83; ++i) at = text_part.find(',', at) + 1;
  EXPECT_EQ(text_part.substr(at, 3), "00,");
  EXPECT_NE(text_part.find("0A15,00, ,06,"), std::string::npos);
  EXPECT_EQ(
      text_part.substr(text_part.size() - 5 - 8 * 11), "None," + [] {
        std::string calls;
        for (int i = 0; i < 8; ++i) calls += std::string(10, ' ') + ",";
        return calls;
      }());
  // Blocks of fixed size follow: 120 bytes each at 0, 120 and 240, 24 at 360, 11 for each MBX at
  // 384 and 395, and the message prompt from 406. The expected strings are given with their
  // lengths because the NUL in the literal would otherwise end them early.
  std::string binary = file.substr(text);
  EXPECT_EQ(binary.substr(0, 3), std::string("CQ\0", 3));
  EXPECT_EQ(binary.substr(120, 2), std::string("%\0", 2));
  EXPECT_EQ(binary.substr(240, 2), std::string("%\0", 2));
  EXPECT_EQ(binary.substr(360, 2), std::string("%\0", 2));
  EXPECT_EQ(binary.substr(384, 5), std::string("None\0", 5));
  EXPECT_EQ(binary[395], '\0');
  EXPECT_EQ(binary.substr(406, 34), std::string("Enter Message, ^Z (CTRL-Z) to End\0", 34));
}

TEST_F(FilesTest, EveryValueSurvivesWritingAndReading) {
  ChangeEverything();
  std::string changed = TableText();
  ASSERT_EQ(DefaultsWrite("PKDEF_.DEF"), 0);
  std::string file = ReadBytes("PKDEF_.DEF");
  EXPECT_EQ(file.size(), TextPart(file) + DefaultsBinarySize);
  EXPECT_LE(file.size(), static_cast<size_t>(DefaultsFileSize));
  EXPECT_EQ(file.substr(TextPart(file), 120), std::string(120, 'U'));  // no terminator: full
  ParamsReset();
  // Without this check, a reset that did nothing would let the last comparison pass with no help
  // from the file.
  ASSERT_NE(TableText(), changed);
  ASSERT_EQ(DefaultsRead("PKDEF_.DEF"), 0);
  EXPECT_EQ(TableText(), changed);
}

TEST_F(FilesTest, PactimeIntervalAndMfilterAreNotInTheFile) {
  ASSERT_EQ(DefaultsWrite("PKDEF_.DEF"), 0);
  // Changed after the write, so memory and file now differ. MYC comes back from the file, which
  // shows that the read took effect while the other two were left alone.
  Set(PacketValues[PlacePactimeInterval], ValueSize, "200");
  Set(PacketValues[PlaceMfilter + 1], ValueSize, "1F");
  Set(PacketValues[PlaceMYC], ValueSize, "CHANGED  ");
  ASSERT_EQ(DefaultsRead("PKDEF_.DEF"), 0);
  EXPECT_STREQ(PacketValues[PlacePactimeInterval], "200");
  EXPECT_STREQ(PacketValues[PlaceMfilter + 1], "1F");
  EXPECT_STREQ(PacketValues[PlaceMYC], "         ");
}

TEST_F(FilesTest, ACommaInAValueIsWrittenAsABlank) {
  // A comma ends a field in the text part. Written as it is, this one would make two fields of one
  // and move all the later ones by a place.
  Set(Messages.cfrom.calls[0], 11, "K1A,W2B   ");
  Set(PacketValues[PlaceMYA], ValueSize, "A,B      ");
  ASSERT_EQ(DefaultsWrite("PKDEF_.DEF"), 0);
  ParamsReset();
  ASSERT_EQ(DefaultsRead("PKDEF_.DEF"), 0);
  EXPECT_STREQ(Messages.cfrom.calls[0], "K1A W2B   ");
  EXPECT_STREQ(PacketValues[PlaceMYA], "A B      ");
  EXPECT_STREQ(Messages.cfrom.calls[1], "          ");  // the later fields in their places
  EXPECT_STREQ(Messages.mto.mode, "None");
}

TEST_F(FilesTest, DamagedDefaultsFilesChangeOnlyWhatTheyHold) {
  std::string good = Formatted();
  size_t text = TextPart(good);
  struct Case {
    const char* what;
    std::string bytes;
    void (*check)();
  };
  const Case cases[] = {
      {"empty", "", [] { EXPECT_STREQ(PacketValues[0], "OFF"); }},
      {"two fields", "ON ,ON ,OFF",
       [] {
         EXPECT_STREQ(PacketValues[0], "ON ");
         EXPECT_STREQ(PacketValues[1], "ON ");
         EXPECT_STREQ(PacketValues[2], "OFF");  // no comma after it: not taken
         EXPECT_STREQ(Messages.unproto, "CQ");
       }},
      {"fields longer than their places",
       "ON ,OFF,ON ,123456789012345," + std::string(1000, 'X') + ",",
       [] {
         // The place is three characters wide, so 123 is kept and the other digits up to the comma
         // are dropped.
         EXPECT_STREQ(PacketValues[3], "123");
         EXPECT_STREQ(PacketValues[4], "OFF");  // XXX is no switch: the built-in value
       }},
      {"a NUL ends the text part", std::string("ON ,\0ON ,ON ,", 13),
       [] {
         EXPECT_STREQ(PacketValues[0], "ON ");
         EXPECT_STREQ(PacketValues[1], "ON ");
       }},
      {"text part and 130 bytes of the binary part", good.substr(0, text) + std::string(130, 'B'),
       [] {
         // 130 bytes fill the first block of 120 and leave 10 for the second. A block that is not
         // complete is not taken, so the built-in % stays.
         EXPECT_EQ(std::string(Messages.unproto), std::string(120, 'B'));
         EXPECT_STREQ(Messages.btext, "%");
         EXPECT_STREQ(Messages.mdprmpt, "Enter Message, ^Z (CTRL-Z) to End");
       }},
      {"MBX blocks without terminators",
       good.substr(0, text + 384) + std::string(22, 'Q') + good.substr(text + 406),
       [] {
         // The 22 bytes fill both 11-byte blocks. Ten characters of each are kept, and the last
         // place goes to the terminator.
         EXPECT_EQ(std::string(Messages.mbx1), std::string(10, 'Q'));
         EXPECT_EQ(std::string(Messages.mbx2), std::string(10, 'Q'));
         EXPECT_STREQ(Messages.mdprmpt, "Enter Message, ^Z (CTRL-Z) to End");
       }},
      {"longer than 1400 bytes", good + std::string(5000, ','),
       [] { EXPECT_STREQ(Messages.unproto, "CQ"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamsReset();
    Parse(c.bytes);
    c.check();
  }
}

TEST_F(FilesTest, BinaryNoiseLeavesEveryValueTerminatedInsideItsPlace) {
  // The fixed seed makes every run the same, so a failing round can be repeated. Lengths go from 0
  // to 1599, and about every fourth byte is a comma, so that longer rounds can get through the 154
  // text fields.
  std::mt19937 random(1400);
  for (int round = 0; round < 500; ++round) {
    ParamsReset();
    std::string bytes(random() % 1600, '\0');
    for (char& b : bytes) b = random() % 4 == 0 ? ',' : static_cast<char>(random());
    Parse(bytes);
    for (int g = GroupPacket; g <= GroupFax; ++g) {
      const ParamPlace* table = ParamTableOf(static_cast<ParamGroup>(g));
      // strnlen stops at ValueSize, so a lost terminator gives a failure here and not a read past
      // the place. A place of width 0 may still hold one character.
      for (int p = 0; p < ParamCountOf(static_cast<ParamGroup>(g)); ++p)
        ASSERT_LE(strnlen(ParamValue(static_cast<ParamGroup>(g), p), ValueSize),
                  static_cast<size_t>(std::max(table[p].width, 1)))
            << round;
    }
    ASSERT_LT(strnlen(Messages.mbx1, sizeof Messages.mbx1), sizeof Messages.mbx1);
    ASSERT_LT(strnlen(Messages.aab, sizeof Messages.aab), sizeof Messages.aab);
    ASSERT_LT(strnlen(Messages.mto.calls[7], 11), 11u);
  }
}

TEST_F(FilesTest, ASixtyCharacterMacroSurvivesSavingAndLoading) {
  std::string sixty(60, 'm');
  sixty[0] = '\x10';
  sixty[1] = '\n';  // a line feed behind Ctrl-P, as the line editor stores it
  // Sixty characters fill a macro; with the terminator they make the 61-byte record of the file.
  std::memcpy(MacroTable[4], sixty.data(), 60);
  MacroTable[4][60] = '\0';
  std::snprintf(MacroTable[0], MacroTextSize, "CQ CQ de K1ABC");
  ASSERT_EQ(MacrosWrite("PK.MAC"), 0);
  std::string file = ReadBytes("PK.MAC");
  // Ten records of 61 bytes and one added CR. That CR lies inside record 4, so records 0 to 4
  // still begin at multiples of 61 and the later ones a byte further on.
  EXPECT_EQ(file.size(), 10u * 61 + 1);  // the line feed is written as CR LF
  EXPECT_EQ(file.substr(4 * 61, 4), "\x10\r\nm");
  EXPECT_EQ(file.substr(0, 15), std::string("CQ CQ de K1ABC\0", 15));
  EXPECT_EQ(file.find('\x1a'), std::string::npos);
  MacrosReset();
  ASSERT_EQ(MacrosRead("PK.MAC"), 0);
  EXPECT_EQ(std::string(MacroTable[4]), sixty);
  EXPECT_STREQ(MacroTable[0], "CQ CQ de K1ABC");
  EXPECT_STREQ(MacroTable[9], "");
}

TEST_F(FilesTest, DamagedMacroFilesGiveTerminatedTexts) {
  struct Case {
    const char* what;
    std::string bytes;
    void (*check)();
  };
  const Case cases[] = {
      {"records without terminators", std::string(10 * 61, 'Z'),
       [] {
         for (const auto& text : MacroTable) EXPECT_EQ(std::string(text), std::string(60, 'Z'));
       }},
      {"one record and a piece", std::string("first", 5) + std::string(56, '\0') + "sec",
       [] {
         // 5 + 56 = 61 bytes make the first record. The three bytes left over are taken too,
         // unlike an incomplete block of the defaults file.
         EXPECT_STREQ(MacroTable[0], "first");
         EXPECT_STREQ(MacroTable[1], "sec");
         EXPECT_STREQ(MacroTable[2], "old");  // the file does not reach it
       }},
      {"Ctrl-Z where a record begins ends the file",
       std::string("one", 3) + std::string(58, '\0') + "\x1atwo" + std::string(700, 'x'),
       [] {
         // 3 + 58 = 61, so the Ctrl-Z is the first byte of record 1. In the next case it is the
         // fourth byte of record 0 and stays in the text.
         EXPECT_STREQ(MacroTable[0], "one");
         EXPECT_STREQ(MacroTable[1], "old");
       }},
      {"Ctrl-Z inside a record is a byte of it", std::string("one\x1atwo", 7),
       [] {
         EXPECT_STREQ(MacroTable[0], "one\x1atwo");
         EXPECT_STREQ(MacroTable[1], "old");
       }},
      {"a lone CR stays", std::string("a\rb\r\nc", 6),
       [] { EXPECT_EQ(std::string(MacroTable[0]), "a\rb\nc"); }},
      {"far too long", std::string(5000, '\n'),
       [] { EXPECT_EQ(std::string(MacroTable[9]), std::string(60, '\n')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With "old" in every slot, the checks can tell which ones the parser reached.
    for (auto& text : MacroTable) std::snprintf(text, MacroTextSize, "old");
    MacroParse(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    c.check();
  }
}

TEST_F(FilesTest, FilesThatCannotBeReadOrWrittenAreRefusedAndLeftAlone) {
  std::filesystem::create_directory("PKDEF_.DEF");
  std::filesystem::create_directory("PK.MAC");
  // A directory is refused as not a regular file, for reading and writing alike; a missing file,
  // or a missing directory on the way to it, gives PcFileFailed.
  EXPECT_EQ(DefaultsRead("PKDEF_.DEF"), PcFileNotRegular);
  EXPECT_EQ(DefaultsWrite("PKDEF_.DEF"), PcFileNotRegular);
  EXPECT_EQ(MacrosRead("PK.MAC"), PcFileNotRegular);
  EXPECT_EQ(MacrosWrite("PK.MAC"), PcFileNotRegular);
  EXPECT_EQ(DefaultsRead("MISSING.DEF"), PcFileFailed);
  EXPECT_EQ(DefaultsWrite("NODIR/X.DEF"), PcFileFailed);
  EXPECT_TRUE(std::filesystem::is_directory("PKDEF_.DEF"));
  EXPECT_STREQ(PacketValues[0], "OFF");
}

}  // namespace
