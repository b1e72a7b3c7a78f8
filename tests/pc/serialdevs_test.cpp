// The serial devices offered in the COM port list, found in a directory that stands for the
// machine's /dev and /sys.

#include "pc/serialdevs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Missing parent directories are made first, so a test can name a deep sysfs path directly; a file
// already there is truncated.
void Touch(const fs::path& path, const std::string& text = "") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Joins each path and target with "|", so one vector comparison checks both fields and the order;
// an empty target leaves a trailing "|".
std::vector<std::string> Paths(const std::vector<SerialDeviceName>& devices) {
  std::vector<std::string> paths;
  for (const auto& device : devices) paths.push_back(device.path + "|" + device.target);
  return paths;
}

TEST(SerialDevices, StableNamesFirstThenEachKindByNumber) {
  TempDir root;
  const fs::path dev = root.path() / "dev";
  // ttyUSB10 stands before ttyUSB2 because text order would put it there too, while the expected
  // list wants 0, 2, 10.
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0",
                           "ttyAMA0", "tty1", "ttyS", "ttySX", "ttyUSB0x", "null", "console"})
    Touch(dev / name);
  // sysfs says ttyS2 has no UART (type 0), ttyS0 has one; ttyS1 has no entry: it is kept.
  Touch(root.path() / "sys/class/tty/ttyS0/type", "4\n");
  Touch(root.path() / "sys/class/tty/ttyS2/type", "0\n");
  const fs::path by_id = dev / "serial" / "by-id";
  fs::create_directories(by_id);
  // Link targets resolve from by-id, so ../../ttyUSB2 is dev/ttyUSB2.
  fs::create_symlink("../../ttyUSB2", by_id / "usb-Prolific_PL2303-if00-port0");
  fs::create_symlink("../../ttyUSB0", by_id / "usb-FTDI_FT232R_A50285BI-if00-port0");
  fs::create_symlink("../../ttyUSB7", by_id / "usb-gone-if00-port0");  // its adapter is unplugged

  // An adapter with a stable name is listed twice, by its link and by its own node; paths start at
  // /dev, without the temporary root.
  const std::vector<std::string> expected = {
      "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0|ttyUSB0",
      "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0|ttyUSB2",
      "/dev/ttyUSB0|",
      "/dev/ttyUSB2|",
      "/dev/ttyUSB10|",
      "/dev/ttyACM0|",
      "/dev/ttyAMA0|",
      "/dev/ttyS0|",
      "/dev/ttyS1|",
  };
  EXPECT_EQ(Paths(ListSerialDevices(root.path().string())), expected);
}

TEST(SerialDevices, NothingFoundWhereThereIsNoDevAndTheListIsBounded) {
  TempDir root;
  EXPECT_TRUE(ListSerialDevices(root.path().string()).empty());
  for (int i = 0; i < 40; ++i) Touch(root.path() / "dev" / ("ttyUSB" + std::to_string(i)));
  std::vector<SerialDeviceName> found = ListSerialDevices(root.path().string());
  // Fatal on mismatch, since front() and back() below need a non-empty list.
  ASSERT_EQ(found.size(), static_cast<size_t>(SerialDeviceListMax));
  EXPECT_EQ(found.front().path, "/dev/ttyUSB0");
  // Holds only if the cut follows the numeric sort, whatever order the directory gives.
  EXPECT_EQ(found.back().path, "/dev/ttyUSB" + std::to_string(SerialDeviceListMax - 1));
}

}  // namespace
