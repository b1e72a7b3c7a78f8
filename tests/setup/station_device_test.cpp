// The station's device: the COM port list offering the machine's serial devices, a typed path,
// the way out of a first run, and the device file that keeps the choice beside the settings.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/serialdevs.h"
#include "setup/comport.h"
#include "setup/config.h"
#include "setup/devicefile.h"
#include "tests/setup/files_fixture.h"
#include "ui/keys.h"

namespace {

// Drives the COM port list and the load and save of the settings with scripted keys, then compares
// StationDevice, ProgramConfig and the files on disk with what each choice must leave behind. The
// script is a queue that the screens read from, so a test pushes its keys and screen-reading
// actions first and only then calls ComPortMenu or ConfigLoad. The choice lives in two places,
// StationDevice for a path and ProgramConfig.com_port for a COM port, and an empty StationDevice
// means that the COM port counts.
constexpr char ById[] = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

class StationDeviceTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // A Raspberry Pi with one USB adapter.
    HeadlessSetSerialDevices(
        {{ById, "ttyUSB0"}, {"/dev/ttyUSB0", ""}, {"/dev/ttyAMA0", ""}, {"/dev/ttyS0", ""}});
  }
  // A missing file reads as an empty string, so a comparison with the expected bytes fails instead
  // of throwing.
  static std::string Read(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // caller goes on. Opening truncates, so nothing of an earlier case remains.
  static void Write(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Counts every name in the directory, so a leftover file shows up whatever it is called.
  int Entries() const {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++entries;
    }
    return entries;
  }
};

TEST_F(StationDeviceTest, ListOffersTheMachinesDevicesStableNamesFirstAndAPathToType) {
  std::string screen;
  // Queued ahead of Enter, so it copies the screen while the list is still up.
  HeadlessPushAction([&] { screen = HeadlessScreenText(); });
  HeadlessPushKeys("\r");
  ComPortMenu();
  const char* in_order[] = {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  (ttyUSB0)",
                            "/dev/ttyUSB0", "/dev/ttyAMA0", "COM Port 1  /dev/ttyS0",
                            "Other device or tcp:HOST:PORT"};
  size_t at = 0;
  for (const char* label : in_order) {
    // Each search starts at the previous match, which checks the order as well as the presence.
    // The first row holds "(ttyUSB0)" without "/dev/", so the second label can't match inside it.
    size_t found = screen.find(label, at);
    ASSERT_NE(found, std::string::npos) << label << "\n" << screen;
    at = found;
  }
  EXPECT_EQ(screen.find("/dev/ttyS1"), std::string::npos) << screen;  // not on this machine
  EXPECT_EQ(ProgramConfig.com_port, 0);  // Enter at once keeps COM1, highlighted
  EXPECT_STREQ(StationDevice, "");
}

TEST_F(StationDeviceTest, ChoiceOfADeviceKeepsItAndAComPortClearsIt) {
  struct Case {
    int keys_down;
    const char* station_device;
    int com_port;
  };
  const Case cases[] = {
      {0, ById, 2},  // the stable name; the COM port number stays as it was
      {2, "/dev/ttyAMA0", 2},
      {3, "", 0},  // COM Port 1: the port number, and no device of the station's
  };
  for (const Case& c : cases) {
    // Both places start out filled, so a case shows what it clears and what it leaves: the first
    // must replace the device and keep port 2, the last must empty the device and set port 0.
    std::snprintf(StationDevice, sizeof StationDevice, "/dev/ttyAMA0");
    ProgramConfig.com_port = 2;
    // The highlight starts on the current device, so PgUp takes it to the top row first; from
    // there 2 steps down reach /dev/ttyAMA0 and 3 reach COM Port 1.
    HeadlessPushScan(ScanPgUp);
    for (int i = 0; i < c.keys_down; ++i) HeadlessPushScan(ScanDown);
    HeadlessPushKeys("\r");
    EXPECT_EQ(ComPortMenu(), ComPortChosen);
    EXPECT_STREQ(StationDevice, c.station_device) << c.keys_down;
    EXPECT_EQ(ProgramConfig.com_port, c.com_port) << c.keys_down;
  }
  // The last case chose COM Port 1, so its standard address and interrupt are set here.
  EXPECT_EQ(ProgramConfig.port_base, 0x3F8);
  EXPECT_EQ(ProgramConfig.irq, 4);
}

TEST_F(StationDeviceTest, CurrentDeviceIsHighlightedAndOfferedEvenWhenAbsent) {
  std::snprintf(StationDevice, sizeof StationDevice, "/dev/ttyUSB3");  // unplugged just now
  std::string first_row;
  HeadlessPushAction([&] { first_row = HeadlessRowText(13); });
  // Enter without moving takes the highlighted row, so an unchanged StationDevice proves that the
  // highlight began on the current device.
  HeadlessPushKeys("\r");
  ComPortMenu();
  EXPECT_NE(first_row.find("/dev/ttyUSB3  (not found)"), std::string::npos) << first_row;
  EXPECT_STREQ(StationDevice, "/dev/ttyUSB3");

  // Now a device that is present but not in the top row, so a highlight that simply began at the
  // top would fail.
  std::snprintf(StationDevice, sizeof StationDevice, "/dev/ttyAMA0");
  HeadlessPushKeys("\r");
  ComPortMenu();
  EXPECT_STREQ(StationDevice, "/dev/ttyAMA0");
}

TEST_F(StationDeviceTest, TypedPathOrNetworkServerBecomesTheDevice) {
  // PgDn goes to the last row, the one that asks for a path.
  HeadlessPushScan(ScanPgDn);
  HeadlessPushKeys("\r");
  HeadlessPushKeys("\x1b");  // Esc at the prompt: the list again
  // No second PgDn is needed: the highlight is still on the last row after Esc.
  HeadlessPushKeys("\r");
  HeadlessPushKeys("tcp:shack-pi:2000\r");
  ComPortMenu();
  EXPECT_STREQ(StationDevice, "tcp:shack-pi:2000");
  EXPECT_EQ(ProgramConfig.com_port, 0);
}

TEST_F(StationDeviceTest, FirstRunLeavesWithEscOrCtrlCAndWritesNothing) {
  struct Case {
    const char* key;
    int result;
  };
  // The second pass is a first run again only because the first one wrote no settings file.
  for (Case c : {Case{"\x1b", ComPortLeft}, Case{"\x03", ComPortInterrupted}}) {
    std::string screen;
    HeadlessPushAction([&] { screen = HeadlessScreenText(); });
    // Moves off the starting row, since a row that is merely highlighted must not count as chosen.
    HeadlessPushScan(ScanDown);
    HeadlessPushKeys(c.key);
    EXPECT_EQ(ConfigLoad(), c.result);
    EXPECT_NE(screen.find("Esc: leave without writing anything"), std::string::npos) << screen;
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(ProgramConfig.com_port, 0);
    EXPECT_STREQ(StationDevice, "");
  }
}

TEST_F(StationDeviceTest, EscapeDoesNothingInTheListOutsideAFirstRun) {
  // Had either key closed the list, the keys after it would go unread and StationDevice would stay
  // empty.
  HeadlessPushKeys("\x1b\x03");
  HeadlessPushScan(ScanUp);  // from COM1 to the board's UART above it
  HeadlessPushKeys("\r");
  EXPECT_EQ(ComPortMenu(), ComPortChosen);
  EXPECT_STREQ(StationDevice, "/dev/ttyAMA0");
}

TEST_F(StationDeviceTest, FirstRunWritesTheDeviceBesideTheSettingsAndTheNextStartReadsIt) {
  HeadlessPushScan(ScanPgUp);  // the stable name, at the top
  HeadlessPushKeys("\r");
  EXPECT_EQ(ConfigLoad(), ComPortChosen);
  EXPECT_EQ(Read(DeviceFileName), std::string(ById) + "\n");
  EXPECT_TRUE(std::filesystem::exists(ConfigFileName));
  EXPECT_EQ(Entries(), 2);  // and no temporary file

  // Emptied in memory, so the second load can only get the name from the device file.
  StationDevice[0] = '\0';
  EXPECT_EQ(ConfigLoad(), ComPortChosen);
  EXPECT_EQ(HeadlessPending(), 0u);  // no list, no box
  EXPECT_STREQ(StationDevice, ById);
  EXPECT_STREQ(DeviceForPort(0x3F8), ById);
  std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "/dev/pts/9");
  EXPECT_STREQ(DeviceForPort(0x3F8), "/dev/pts/9");  // the run's device wins
}

TEST_F(StationDeviceTest, SaveWritesTheDeviceAndAComPortRemovesIt) {
  std::snprintf(StationDevice, sizeof StationDevice, "/dev/ttyACM0");
  ConfigSave();
  EXPECT_EQ(Read(DeviceFileName), "/dev/ttyACM0\n");
  // With no device the save has to delete the file, or the next start would read the old device
  // back.
  StationDevice[0] = '\0';
  ConfigSave();
  EXPECT_FALSE(std::filesystem::exists(DeviceFileName));
  EXPECT_TRUE(std::filesystem::exists(ConfigFileName));
}

TEST_F(StationDeviceTest, DeviceFileReadTakesTheFirstLineAndRefusesWhatNamesNoDevice) {
  struct Case {
    std::string bytes;
    int result;
    const char* device;
  };
  // Blanks at the end of the line are cut but those inside a name stay. An empty line, a control
  // character or an overlong line is refused with -1.
  const Case cases[] = {
      {"/dev/ttyUSB0\n", 0, "/dev/ttyUSB0"},
      {"/dev/ttyUSB0\r\n", 0, "/dev/ttyUSB0"},  // CR LF line ends
      {"/dev/ttyUSB0  \nsecond line\n", 0, "/dev/ttyUSB0"},
      {"tcp:192.0.2.7:4001", 0, "tcp:192.0.2.7:4001"},  // no line end
      {"/dev/My Adapter\n", 0, "/dev/My Adapter"},
      {"\n", -1, "kept"},
      {"", -1, "kept"},
      {"/dev/tty\x1bUSB0\n", -1, "kept"},
      {std::string(300, 'x') + "\n", -1, "kept"},
  };
  for (const Case& c : cases) {
    Write(DeviceFileName, c.bytes);
    // Set before each case, so a refused file that still touched StationDevice would show.
    std::snprintf(StationDevice, sizeof StationDevice, "kept");
    char error[200] = "";
    EXPECT_EQ(DeviceFileRead(error, sizeof error), c.result) << c.bytes;
    EXPECT_STREQ(StationDevice, c.device) << c.bytes;
    if (c.result != 0) {
      EXPECT_NE(std::strstr(error, DeviceFileName), nullptr) << error;
    }
  }
  std::filesystem::remove(DeviceFileName);
  char error[200] = "";
  // A missing file is no error, yet it does clear the device: StationDevice still held "kept" from
  // the last refused case.
  EXPECT_EQ(DeviceFileRead(error, sizeof error), 0);
  EXPECT_STREQ(StationDevice, "");  // no file: the COM port's device
}

}  // namespace
