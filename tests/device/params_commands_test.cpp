// Parameter values turned into command frames: the frame builders, stepping list values, and the
// number and text editors, against a scripted controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/params.h"
#include "setup/field_edit.h"
#include "tests/device/controller_fixture.h"

namespace {

// The frame body in CommandBuffer, checked to be SOH "O" ... ETB NUL and to fit the buffer.
std::string Body(int length) {
  // The shortest frame is five bytes: SOH, "O", a two-letter mnemonic and ETB. The length counts
  // the ETB but not the NUL after it, so a length of CommandBufferSize would leave that NUL
  // outside the buffer.
  EXPECT_GE(length, 5);
  EXPECT_LT(length, CommandBufferSize);
  EXPECT_EQ(CommandBuffer[0], 0x01);
  EXPECT_EQ(CommandBuffer[1], 'O');
  EXPECT_EQ(CommandBuffer[length - 1], 0x17);
  EXPECT_EQ(CommandBuffer[length], 0);
  // Skips SOH and "O" and drops the ETB, three bytes in all: a bare "3R" frame of length 5 gives a
  // body of 2 characters.
  return std::string(reinterpret_cast<const char*>(CommandBuffer) + 2, length - 3);
}

// The builders only fill CommandBuffer, so these tests need neither a port nor a scripted
// controller. The value tables are shared by the whole program; resetting them on both sides keeps
// one test's edits out of the next.
class ParamBuildTest : public ::testing::Test {
 protected:
  void SetUp() override { ParamsReset(); }
  void TearDown() override { ParamsReset(); }
};

// Values not set here are the defaults that ParamsReset leaves. A switch goes out as Y or N, and
// the BEACON and PACTIME modes shrink to their first letter, followed by a blank and the interval:
// EVERY with 000 becomes "BEE 000".
TEST_F(ParamBuildTest, ValueCommandsByKind) {
  std::strcpy(PacketValues[21], "1200");
  std::strcpy(PacketValues[PlaceMYA], "w1aw-3   ");
  // NAVSTN is stored in two parts. The mode keeps its own two blanks, one more blank separates it
  // from the list, and the list is raised to upper case only in the frame.
  std::strcpy(FaxValues[PlaceNAVSTN], "No  ");
  std::strcpy(Messages.navstn_list, "abc          ");
  const struct {
    ParamGroup group;
    int place;
    std::string body;
  } cases[] = {
      {GroupPacket, 0, "3RN"},
      {GroupPacket, 1, "8BY"},
      {GroupPacket, 19, "FR03"},
      {GroupPacket, 21, "HB1200"},
      {GroupPacket, PlaceMYA, "MAW1AW-3   "},  // upper case, blanks to the width kept
      {GroupPacket, PlaceMYC, "ML         "},
      {GroupPacket, PlaceBeaconMode, "BEE 000"},
      {GroupPacket, PlaceBeaconInterval, "BEE 000"},  // the interval goes with its mode
      {GroupPacket, PlacePactimeMode, "PTA 010"},
      {GroupPacket, 60, "MI$07,$13,$00,$00"},  // any MFILTER byte sends all four
      {GroupHf, PlaceABAUD, "AB110"},
      {GroupHf, PlaceRBAUD, "RB45 "},
      {GroupHf, 15, "Mg       "},
      {GroupFax, 9, "CN$03"},
      {GroupFax, 12, "Cu$0A15"},
      {GroupFax, PlaceNAVMSG, "NMAll "},
      {GroupFax, PlaceNAVSTN, "NSNo   ABC          "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Body(ParamBuild(c.group, c.place)), c.body);
  }
  // Building never changes a value.
  EXPECT_STREQ(PacketValues[PlaceMYA], "w1aw-3   ");
}

TEST_F(ParamBuildTest, SwitchWithAnUnknownTextAsksInstead) {
  // The texts in the switch list are padded to three characters, so "ON" does not match "ON ".
  // With no match there is no value to send, and the bare mnemonic is a query that leaves the
  // controller's setting as it is.
  std::strcpy(PacketValues[0], "ON");  // no trailing blank: in no list
  EXPECT_EQ(Body(ParamBuild(GroupPacket, 0)), "3R");
}

TEST_F(ParamBuildTest, AddressListsStopAtTheFirstEmptySlotAndAfterSix) {
  AddressList list;
  std::strcpy(list.mode, "Yes ");
  const char* calls[] = {"W1AW", "K2XY      ", "          ", "N3ZZ"};
  // Slot 2 is blank, so the list ends after slot 1 although N3ZZ and the AB1CD calls follow. Each
  // call sent keeps its own padding and gets one blank after it, which puts seven blanks behind
  // K2XY: six stored and one added.
  for (int i = 0; i < AddressSlots; ++i) std::strcpy(list.calls[i], i < 4 ? calls[i] : "AB1CD");
  EXPECT_EQ(Body(ParamBuildAddress("CF", list)), "CFYes W1AW K2XY       ");

  // With every slot filled, the frame still carries six calls at most. The mode No sends them just
  // as Yes does.
  for (auto& call : list.calls) std::strcpy(call, "G4ABC");
  std::strcpy(list.mode, "No  ");
  EXPECT_EQ(Body(ParamBuildAddress("MT", list)), "MTNo  G4ABC G4ABC G4ABC G4ABC G4ABC G4ABC ");

  // The mode All goes out without calls, even though the slots are still filled from the case
  // before.
  std::strcpy(list.mode, "All ");
  EXPECT_EQ(Body(ParamBuildAddress("DF", list)), "DFAll ");

  // A slot of fewer than three characters that are all blank is empty too.
  std::strcpy(list.mode, "Yes ");
  // Slot 1 now holds a single blank, so the list ends after slot 0 and the calls in the later
  // slots are not sent.
  std::strcpy(list.calls[1], " ");
  EXPECT_EQ(Body(ParamBuildAddress("MF", list)), "MFYes G4ABC ");
}

TEST_F(ParamBuildTest, MessageTextsLoseTrailingBlanks) {
  // The blanks inside a text stay and those at its end go. A text that is blank or empty leaves
  // just the mnemonic.
  EXPECT_EQ(Body(ParamBuildText("UN", "CQ DX   ")), "UNCQ DX");
  EXPECT_EQ(Body(ParamBuildText("BT", "     ")), "BT");
  EXPECT_EQ(Body(ParamBuildText("CT", "")), "CT");
  // A text of 120 characters must go out whole; Body also checks that it fits the buffer with its
  // framing.
  std::string longest(120, 'x');
  EXPECT_EQ(Body(ParamBuildText("UN", longest.c_str())), "UN" + longest);
  std::strcpy(Messages.mbx2, "W1AW");
  EXPECT_EQ(Body(ParamBuildMbx()), "MBNone W1AW");
}

// DLE (0x10) makes the byte after it plain data. If a lone DLE stood last in the value, it would
// take the closing ETB as its partner and the controller would go on waiting for the end of the
// frame.
TEST_F(ParamBuildTest, ALoneDleAtTheEndNeverEscapesTheClosingEtb) {
  // A quoted pair is kept; a DLE with nothing after it is left out.
  std::strcpy(PacketValues[PlaceMYA],
              "AB\x10\x0D"
              "CDE  ");
  EXPECT_EQ(Body(ParamBuild(GroupPacket, PlaceMYA)),
            "MAAB\x10\x0D"
            "CDE  ");
  // Nine characters are stored and eight are sent, because the DLE in the last place has no
  // partner.
  std::strcpy(PacketValues[PlaceMYA], "ABCDEFGH\x10");
  EXPECT_EQ(Body(ParamBuild(GroupPacket, PlaceMYA)), "MAABCDEFGH");
  EXPECT_EQ(Body(ParamBuildText("UN", "CQ\x10")), "UNCQ");
  // The byte after a DLE stays as typed; letters elsewhere are raised.
  char value[] = "ab\x10q";
  ParamUpper(value);
  EXPECT_STREQ(value, "AB\x10q");
}

// The stored text is read as hex digits: the default gives 0x0D, "1b" gives 27, and a text without
// any hex digit gives 0.
TEST_F(ParamBuildTest, SendPacketValueReadsSendpacAsHex) {
  EXPECT_EQ(ParamSendPacketValue(), 0x0D);
  std::strcpy(FaxValues[PlaceSENDPAC], "1b");
  EXPECT_EQ(ParamSendPacketValue(), 0x1B);
  std::strcpy(FaxValues[PlaceSENDPAC], "zz");
  EXPECT_EQ(ParamSendPacketValue(), 0);
}

using ParamStepTest = ControllerFixture;

// A step replaces the value in place with the next text of its list and wraps at the end: HBAUD
// goes from 9600 to 300. The companion is the interval that BE and PT send behind the mode. NM and
// CF change their value but send nothing from here.
TEST_F(ParamStepTest, StepsAndSends) {
  const struct {
    const char* mnemonic;
    const char* before;
    const char* companion;
    const char* after;
    const char* sent;  // nullptr: nothing goes out
  } cases[] = {
      {"3R", "OFF", "", "ON ", "3RY"},
      {"8B", "ON ", "", "OFF", "8BN"},
      {"HB", "9600", "", "300 ", "HB300 "},
      {"HB", "300 ", "", "1200", "HB1200"},
      {"AB", "300", "", "45 ", "AB45 "},
      {"RB", "57 ", "", "75 ", "RB75 "},
      {"BE", "EVERY", "000", "AFTER", "BEA 000"},
      {"PT", "AFTER", "120", "EVERY", "PTE 120"},
      {"NM", "All ", "All ", "None", nullptr},
      {"CF", "No  ", "", "All ", nullptr},
      {"MX", "4", "", "4", "MX"},  // in no list: left alone, the bare mnemonic asks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " from \"" + c.before + "\"");
    // The fixture records commands for the whole test, so the list is emptied to count those of
    // this case alone.
    commands.clear();
    char value[ValueSize] = {};
    std::strcpy(value, c.before);
    EXPECT_EQ(ParamStep(c.mnemonic, value, c.companion), 0);
    EXPECT_STREQ(value, c.after);
    if (c.sent) {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0], c.sent);
    } else {
      EXPECT_TRUE(commands.empty());
    }
  }
}

TEST_F(ParamStepTest, ReturnsTheControllersErrorAndKeepsTheNewValue) {
  errors["VH"] = 18;
  // The key has to be in the script before the step, since the error box waits for one inside
  // ParamStep. That nothing is pending afterwards shows that the box did open and took it.
  HeadlessPushKeys(" ");  // closes the error box
  char value[ValueSize] = "OFF";
  EXPECT_EQ(ParamStep("VH", value, value), 18);
  // The refusal does not undo the step: the table shows ON although the controller answered with
  // error 18.
  EXPECT_STREQ(value, "ON ");
  EXPECT_EQ(HeadlessPending(), 0u);
}

// The number editor runs in a small window; its keys come from the script.
class ParamEditTest : public ControllerFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it resets the program's state and opens the port. The
    // window needs no closing here, as the base TearDown closes all windows.
    ControllerFixture::SetUp();
    window = WinOpen(12, 30, 1, 20, 1, Colour(SlotPromptBorder), Colour(SlotPromptText));
  }
  // The BEACON interval (0 to 250), sent with its mode, as the terminal asks for it.
  void EditBeaconInterval() {
    // The mode is passed as previous_value so that it can go in front of the number; BE carries
    // both in one frame, such as "BEA 030".
    ParamEditNumber({.w = window,
                     .kind = KindDecimal,
                     .min = 0,
                     .max = 250,
                     .mnemonic = "BE",
                     .previous_value = PacketValues[PlaceBeaconMode],
                     .value = PacketValues[PlaceBeaconInterval],
                     .title_place = PlaceBeaconMode});
  }
  TextWindow* window = nullptr;
};

// An accepted number is padded with zeros to the field's width: 7 becomes "07" for FRACK and 9
// becomes "009" for CHECK. A number out of range and an Escape both keep the old value and still
// send it, so each case expects exactly one command. A typed 0 needs a second Enter for its box,
// while an empty entry is done after one. In the one-digit MAXFRAME field the 7 is dropped.
TEST_F(ParamEditTest, DecimalEntries) {
  const struct {
    const char* what;
    int place;
    uint8_t first_key;
    const char* keys;
    const char* after;
    const char* sent;
  } cases[] = {
      {"FRACK 7", 19, 0, "7\r", "07", "FR07"},
      {"FRACK 7 as first key", 19, '7', "\r", "07", "FR07"},
      {"FRACK 0 is below its minimum (Enter closes its box)", 19, 0, "0\r\r", "03", "FR03"},
      {"FRACK empty reads as 0", 19, 0, "\r", "03", "FR03"},
      {"FRACK 15 is its maximum", 19, 0, "15\r", "15", "FR15"},
      {"PACLEN 300 is above its maximum", 38, 0, "300\r\r", "128", "PL128"},
      {"PACLEN 255", 38, '2', "55\r", "255", "PL255"},
      {"MAXFRAME waits for Enter after its one digit", 26, '5', "7\r", "5", "MX5"},
      {"Escape sends the old value again", 19, 0, "1\x1b", "03", "FR03"},
      {"CHECK 9 zero-padded", 10, 0, "9\r", "009", "CK009"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParamsReset();
    commands.clear();
    HeadlessPushKeys(c.keys);
    // The limits come from the table, so the cases also check the ranges that the program itself
    // uses.
    const ParamLimits limits = PacketLimits(c.place);
    ParamEditNumber({.w = window,
                     .first_key = c.first_key,
                     .kind = KindDecimal,
                     .min = limits.min,
                     .max = limits.max,
                     .mnemonic = PacketTable[c.place].mnemonic,
                     .value = PacketValues[c.place],
                     .title_place = c.place});
    EXPECT_STREQ(PacketValues[c.place], c.after);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], c.sent);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

// A typed number outside the parameter's range is not taken, and a box says what the range is.
TEST_F(ParamEditTest, ANumberOutOfRangeSaysWhy) {
  std::string screen;
  HeadlessPushKeys("300\r");
  // The action stands between the Enter that ends the entry and the Enter that closes the box, so
  // it runs while the box is on the screen.
  HeadlessPushAction([&] { screen = HeadlessScreenText(); });
  HeadlessPushKeys("\r");
  EditBeaconInterval();
  EXPECT_NE(screen.find("Range 0 to 250"), std::string::npos);
  EXPECT_STREQ(PacketValues[PlaceBeaconInterval], "000");
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A first key that cannot start a decimal number ends the editor at once. Unlike Escape or a
// number out of range, it does not send the old value again.
TEST_F(ParamEditTest, ALetterOnADecimalFieldDoesNothing) {
  HeadlessPushKeys("7\r");
  ParamEditNumber({.w = window,
                   .first_key = 'a',
                   .kind = KindDecimal,
                   .min = 1,
                   .max = 15,
                   .mnemonic = "FR",
                   .value = PacketValues[19],
                   .title_place = 19});
  EXPECT_STREQ(PacketValues[19], "03");
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(HeadlessPending(), 2u);  // no key was read
}

// Hex values are stored in upper case and padded to two digits for a maximum of 0xFF or four for
// 0xFFFF, so 20 becomes "0020". Enter as the first key ends the entry without reading more. A
// letter that is no hex digit does open an entry here, and a box then refuses it.
TEST_F(ParamEditTest, HexEntries) {
  const struct {
    const char* what;
    ParamGroup group;
    int place;
    int max;
    uint8_t first_key;
    const char* keys;
    const char* after;
    const char* sent;
  } cases[] = {
      {"MFILTER byte 2 1f", GroupPacket, 59, 0xFF, '1', "f\r", "1F", "MI$07,$1F,$00,$00"},
      {"MFILTER Enter sends it unchanged", GroupPacket, 61, 0xFF, '\r', "", "00",
       "MI$07,$13,$00,$00"},
      {"MFILTER no number", GroupPacket, 58, 0xFF, 'x', "y\r\r", "07", "MI$07,$13,$00,$00"},
      {"CUSTOM 20", GroupFax, 12, 0xFFFF, '2', "0\r", "0020", "Cu$0020"},
      {"CUSTOM ffff", GroupFax, 12, 0xFFFF, 'f', "fff\r", "FFFF", "Cu$FFFF"},
      {"COMMAND Escape", GroupFax, 9, 0xFF, '1', "\x1b", "03", "CN$03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParamsReset();
    commands.clear();
    HeadlessPushKeys(c.keys);
    // The four MFILTER bytes have places of their own, 58 to 61, but share one title, so the
    // title's place is given apart from the value's.
    const int title = c.group == GroupPacket ? PlaceMfilter : c.place;
    ParamEditNumber({.w = window,
                     .first_key = c.first_key,
                     .kind = KindHex,
                     .min = 0,
                     .max = c.max,
                     .mnemonic = ParamTableOf(c.group)[c.place].mnemonic,
                     .value = ParamValue(c.group, c.place),
                     .title_place = title,
                     .title_group = c.group});
    EXPECT_STREQ(ParamValue(c.group, c.place), c.after);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], c.sent);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

TEST_F(ParamEditTest, BeaconIntervalGoesWithItsMode) {
  // The step turns the mode from EVERY to AFTER and sends the old interval with it. The edit that
  // follows must pick up the new mode, which is why both frames start with "BEA".
  ASSERT_EQ(ParamStep("BE", PacketValues[PlaceBeaconMode], PacketValues[PlaceBeaconInterval]), 0);
  HeadlessPushKeys("30\r");
  EditBeaconInterval();
  EXPECT_STREQ(PacketValues[PlaceBeaconInterval], "030");
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "BEA 000");
  EXPECT_EQ(commands[1], "BEA 030");
}

TEST_F(ParamEditTest, ARefusalShowsASecondBoxTitledWithThePlace) {
  const struct {
    ParamGroup group;
    int title_place;
    const char* title;
  } cases[] = {
      {GroupPacket, PlaceBeaconMode, "BEACON  [     ]"},
      {GroupHf, PlaceMSPEED, "MSPEED"},
      {GroupFax, 5, "TDBAUD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    commands.clear();
    // XY belongs to no parameter, so the title in the second box can only come from title_place
    // and title_group, not from the mnemonic.
    errors["XY"] = 5;
    std::string first, second;
    // The number's keys are read first, then each of the two boxes waits for a key of its own.
    HeadlessPushKeys("1\r");
    // Each action runs while one box waits, and the blank after it closes that box. In another
    // order both strings could show the same screen.
    HeadlessPushAction([&] { first = HeadlessScreenText(); });
    HeadlessPushKeys(" ");
    HeadlessPushAction([&] { second = HeadlessScreenText(); });
    HeadlessPushKeys(" ");
    char value[ValueSize] = "012";
    ParamEditNumber({.w = window,
                     .kind = KindDecimal,
                     .min = 0,
                     .max = 250,
                     .mnemonic = "XY",
                     .value = value,
                     .title_place = c.title_place,
                     .title_group = c.group});
    EXPECT_STREQ(value, "001");  // the table keeps the new value
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], "XY001");
    EXPECT_NE(first.find(" Error "), std::string::npos) << first;
    EXPECT_NE(first.find("Range"), std::string::npos) << first;
    EXPECT_NE(second.find(c.title), std::string::npos) << second;
    EXPECT_NE(second.find("Range"), std::string::npos) << second;
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

// In the mailbox the controller's codes stand for other texts; both boxes name the same one.
TEST_F(ParamEditTest, BothBoxesShowTheSameTextInTheMailbox) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{11, "Message Not Found"}, {19, "No Free Memory"}, {20, "Not Your Message"}};
  // The 9 typed below lies within 5 to 99, so the editor accepts it and the boxes come from the
  // controller's refusal, not from the range check.
  MailboxOpen = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    errors["MP"] = c.code;
    std::string first, second;
    HeadlessPushKeys("9\r");
    HeadlessPushAction([&] { first = HeadlessScreenText(); });
    HeadlessPushKeys(" ");
    HeadlessPushAction([&] { second = HeadlessScreenText(); });
    HeadlessPushKeys(" ");
    ParamEditNumber({.w = window,
                     .kind = KindDecimal,
                     .min = 5,
                     .max = 99,
                     .mnemonic = "MP",
                     .value = HfValues[PlaceMSPEED],
                     .title_place = PlaceMSPEED,
                     .title_group = GroupHf});
    EXPECT_NE(first.find(c.text), std::string::npos) << first;
    EXPECT_NE(second.find(c.text), std::string::npos) << second;
    EXPECT_NE(second.find("MSPEED"), std::string::npos) << second;
    EXPECT_EQ(HeadlessPending(), 0u);
  }
  // The flag is global and would change the error texts in later tests. The loop uses EXPECT
  // checks only, so a failed one still gets here.
  MailboxOpen = false;
}

// An entry replaces the whole old value and is padded with blanks to the width. Enter as the first
// key opens an empty entry, unlike in the number editor, where it ends the edit. A DLE and its
// partner fill two of the four places, so "a", the pair and "b" just fit.
TEST_F(ParamEditTest, TextEntries) {
  const struct {
    const char* what;
    int width;
    uint8_t first_key;
    const char* keys;
    const char* before;
    const char* after;
  } cases[] = {
      {"a six-character call", 9, 0, "w1abcd\r", "         ", "W1ABCD   "},
      {"first key typed first", 9, 'k', "2xy\r", "         ", "K2XY     "},
      {"Enter as first key opens the entry", 9, '\r', "n0z\r", "OLD      ", "N0Z      "},
      {"empty entry keeps the value", 9, 0, "\r", "OLD      ", "OLD      "},
      {"Escape keeps the value", 9, 0, "ab\x1b", "OLD      ", "OLD      "},
      {"a full width waits for Enter", 4, 0, "abcde\r", "    ", "ABCD"},
      {"a quoted pair inside is kept", 4, 0,
       "a\x10\x01"
       "b\r",
       "    ",
       "A\x10\x01"
       "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char value[ValueSize] = {};
    std::strcpy(value, c.before);
    HeadlessPushKeys(c.keys);
    ParamEditText(window, 0, 0, c.width, c.first_key, value);
    // ParamUpper raises the letters but leaves the byte after a DLE alone, so a quoted pair comes
    // through unchanged.
    ParamUpper(value);
    EXPECT_STREQ(value, c.after);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

TEST_F(ParamEditTest, EscapeAsFirstKeyReadsNothing) {
  char value[ValueSize] = "OLD      ";
  HeadlessPushKeys("x\r");
  // 27 is Escape. Given as the first key it returns at once, so both scripted keys are still
  // pending.
  ParamEditText(window, 0, 0, 9, 27, value);
  EXPECT_STREQ(value, "OLD      ");
  EXPECT_EQ(HeadlessPending(), 2u);
}

TEST_F(ParamEditTest, MycSentAsTheCallInUpperCaseAndThreeBlanks) {
  HeadlessPushKeys("w1abcd\r");
  ParamEditText(window, 0, 0, 9, 0, PacketValues[PlaceMYC]);
  ParamUpper(PacketValues[PlaceMYC]);
  // The text editor changes the table but sends nothing, so the one recorded command is the one
  // from ParamSend. The call is six characters in a field of nine, which leaves three blanks in
  // the frame.
  EXPECT_EQ(ParamSend(GroupPacket, PlaceMYC), 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "MLW1ABCD   ");
}

}  // namespace
