// The download of the parameter table: every frame in order, with the progress window, and what a
// refused parameter does.
#include "device/init.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/params.h"
#include "pc/video.h"
#include "tests/device/controller_fixture.h"

namespace {

// The 116 command bodies of a download of the built-in table.
std::vector<std::string> BuiltInDownload() {
  // The tests below index this list. Packet parameters take 0 to 53, BEACON, PACTIME and MFILTER
  // 54 to 56, the 26 HF rows start at 57, the 23 FAX rows at 83 and the 10 messages at 106. Letter
  // case tells commands apart ("MI" and "Mi", "MG" and "Mg"), and trailing blanks are part of the
  // body.
  return {
      // Packet group: 54 parameters, BEACON, PACTIME, MFILTER.
      "3RN",
      "8BY",
      "ANN",
      "AQ000",
      "APN",
      "AVY",
      "AX000",
      "AH00",
      "BBN",
      "CX0",
      "CK030",
      "CBN",
      "CQ001",
      "CMN",
      "CUN",
      "CGY",
      "CIN",
      "DSN",
      "DW016",
      "FR03",
      "FUN",
      "HB300 ",
      "HDY",
      "HIN",
      "ILN",
      "MVN",
      "MX4",
      "MEN",
      "MC0",
      "MDN",
      "MmN",
      "Mi000",
      "MN4",
      "MQY",
      "MRY",
      "MSY",
      "MA         ",
      "ML         ",
      "PL128",
      "PXN",
      "PE063",
      "PPY",
      "RLN",
      "RP005",
      "RY10",
      "SL010",
      "SQN",
      "TRN",
      "TI00",
      "TD030",
      "UR01",
      "VHN",
      "WNN",
      "XOY",
      "BEE 000",
      "PTA 010",
      "MI$07,$13,$00,$00",
      // HF group.
      "AB110",
      "AD4",
      "AT000",
      "AZN",
      "ARY",
      "AO045",
      "CCY",
      "C10",
      "CRN",
      "DDN",
      "ECY",
      "EAY",
      "MWN",
      "MP20",
      "MK    ",
      "Mg       ",
      "MG    ",
      "Mw10",
      "RB45 ",
      "RFY",
      "RXN",
      "SRN",
      "TXN",
      "USN",
      "WIN",
      "WRN",
      // FAX group, first ten rows less the blank places.
      "BI$00",
      "AY2",
      "PY002",
      "CL$18",
      "FNN",
      "TU096",
      "CP$19",
      "FS2",
      "TN0",
      "CN$03",
      "GR1",
      "Cu$0A15",
      "JU00",
      "CW$06",
      "LRY",
      "HR$02",
      "NMAll ",
      "RE$04",
      "NSAll ",
      "RD$12",
      "PFY",
      "SP$0D",
      "PCN",
      // Message group.
      "CFAll ",
      "DFAll ",
      "MFAll ",
      "MTNone",
      "UNCQ",
      "BT%",
      "CT%",
      "AU%",
      "MpEnter Message, ^Z (CTRL-Z) to End",
      "MBNone ",
  };
}

// The progress window's interior row, from the column it starts at.
std::string ProgressText() {
  std::string text;
  // The interior is 22 columns wide, 29 to 50, on the middle row: row 12 of a 25-row screen. The
  // title is on the border row above it.
  for (int col = 29; col < 29 + 22; ++col) {
    text += static_cast<char>(VideoPage().cells[ScreenRows / 2][col].ch);
  }
  return text;
}

using ControllerInitTest = ControllerFixture;

TEST_F(ControllerInitTest, DownloadsTheBuiltInTableInOrder) {
  const std::vector<std::string> expected = BuiltInDownload();
  ASSERT_EQ(expected.size(), 116u);
  const std::string before = HeadlessScreenText();
  std::vector<std::string> shown;
  std::string title_row;
  // The fixture calls this before it answers, while the program still waits for the reply, so the
  // window shows the parameter that is being sent.
  on_command = [&](const std::string&) {
    shown.push_back(ProgressText());
    if (title_row.empty()) title_row = HeadlessRowText(ScreenRows / 2 - 1);
  };
  // Cleared so that the 0x0D checked below must come from the download; it is the SENDPAC value
  // that goes out as "SP$0D".
  SendPacketChar = 0;

  EXPECT_EQ(ControllerInit(), 0);

  // Both loops and indexes below rely on this size, so the test stops here if it differs.
  ASSERT_EQ(commands.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(commands[i], expected[i]) << "frame " << i;
  EXPECT_NE(title_row.find(" Initializing PK-232 "), std::string::npos) << title_row;
  EXPECT_EQ(shown[0], "3RDPARTY              ");
  EXPECT_EQ(shown[54], "BEACON                ");
  EXPECT_EQ(shown[55], "PACTIME               ");
  EXPECT_EQ(shown[56], "MFILTER               ");
  EXPECT_EQ(shown[57], "ABAUD                 ");
  // Index 99: 57 frames before the HF group, 26 in it, then the seventeenth FAX frame.
  EXPECT_EQ(shown[57 + 26 + 16], "NAVMSG                ");
  // The ten message frames share one text, while table parameters are shown by name.
  EXPECT_EQ(shown[106], "Initializing Messages ");
  EXPECT_EQ(shown[115], "Initializing Messages ");
  EXPECT_EQ(SendPacketChar, 0x0D);
  // The window is gone and the screen is as it was.
  EXPECT_EQ(HeadlessScreenText(), before);
  // Downloading changes nothing in the table.
  EXPECT_STREQ(PacketValues[PlaceBeaconMode], "EVERY");
  EXPECT_STREQ(Messages.mbx1, "None");
}

TEST_F(ControllerInitTest, SendsTheTableAsItStands) {
  std::strcpy(PacketValues[PlaceBeaconMode], "AFTER");
  std::strcpy(PacketValues[PlaceBeaconInterval], "120");
  // Place 59 is the second of the four MFILTER bytes, which go out together in one frame.
  std::strcpy(PacketValues[59], "FF");
  std::strcpy(FaxValues[PlaceNAVMSG], "Yes ");
  std::strcpy(Messages.navmsg_list, "abc          ");
  std::strcpy(FaxValues[PlaceSENDPAC], "1B");
  std::strcpy(FaxValues[30], "99");  // TIME and PROUT are never sent
  std::strcpy(Messages.cfrom.mode, "Yes ");
  std::strcpy(Messages.cfrom.calls[0], "W1AW");
  std::strcpy(Messages.cfrom.calls[1], "K2XY");
  // Slot 2 is left empty, and the list ends at the first empty slot, so this call is not sent.
  std::strcpy(Messages.cfrom.calls[3], "N3ZZ");
  std::strcpy(Messages.unproto, "CQ CQ   ");
  // A text of blanks is trimmed to nothing, which leaves the bare "BT".
  std::strcpy(Messages.btext, "    ");
  std::strcpy(Messages.mbx2, "W1AW");

  EXPECT_EQ(ControllerInit(), 0);

  ASSERT_EQ(commands.size(), 116u);
  // The mode goes out as its first letter, A for AFTER, with the interval behind it.
  EXPECT_EQ(commands[54], "BEA 120");
  EXPECT_EQ(commands[56], "MI$07,$FF,$00,$00");
  // The station list is sent in upper case though the table holds "abc".
  EXPECT_EQ(commands[57 + 26 + 16], "NMYes  ABC          ");
  EXPECT_EQ(commands[57 + 26 + 21], "SP$1B");
  EXPECT_EQ(commands[106], "CFYes W1AW K2XY ");
  EXPECT_EQ(commands[110], "UNCQ CQ");
  EXPECT_EQ(commands[111], "BT");
  EXPECT_EQ(commands[115], "MBNone W1AW");
  for (const std::string& c : commands) {
    EXPECT_NE(c.substr(0, 2), "TM");
    EXPECT_NE(c.substr(0, 2), "PO");
  }
  // SENDPAC is read as hexadecimal, so "1B" gives 0x1B.
  EXPECT_EQ(SendPacketChar, 0x1B);
}

TEST_F(ControllerInitTest, ARefusedParameterShowsOneBoxAndTheDownloadGoesOn) {
  errors["AN"] = 5;
  size_t frames_at_box = 0;
  std::string box;
  // The action runs when the program next waits for a key, which is when the error box is up; the
  // blank after it closes that box.
  HeadlessPushAction([&] {
    frames_at_box = commands.size();
    box = HeadlessScreenText();
  });
  HeadlessPushKeys(" ");

  // A refusal does not make the download fail: the result is still 0.
  EXPECT_EQ(ControllerInit(), 0);

  EXPECT_EQ(frames_at_box, 3u);  // the box is up after "AN" and before the next parameter
  EXPECT_NE(box.find(" Error "), std::string::npos) << box;
  EXPECT_NE(box.find("Range"), std::string::npos) << box;
  // The one scripted key has been used. A second box would have found no key to close it.
  EXPECT_EQ(HeadlessPending(), 0u);
  ASSERT_EQ(commands.size(), 116u);
  EXPECT_EQ(commands[3], "AQ000");
  // The refused value stays in the table as it was.
  EXPECT_STREQ(PacketValues[2], "OFF");
}

TEST_F(ControllerInitTest, NoBoxWhenUnknownCommandErrorsAreOff) {
  // With this setting off even a range error is passed over. No key is scripted, so a box would
  // wait until the idle limit ended the test.
  ProgramConfig.unknown_command_errors = 0;
  errors["AN"] = 5;
  errors["MB"] = 7;
  EXPECT_EQ(ControllerInit(), 0);
  EXPECT_EQ(commands.size(), 116u);
}

}  // namespace
