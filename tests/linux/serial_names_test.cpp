// What the serial device tells a user about a device by its name: the lock file is named after
// the device itself, whatever link led to it; a device the user may not open gets the group to
// join only where joining one would help; and a path that is no character device is no serial
// line, for root as for anyone.

#include "pc/linux/serial_names.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/serial.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/vorlane-names-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string LockName(const std::string& device) {
  char name[200];
  SerialLockName(device.c_str(), name, sizeof name);
  return name;
}

TEST(SerialLockName, NamedFromTheResolvedDevice) {
  Scratch dir;
  // Two station directories, each with a link of the same name to a different device.
  fs::create_directories(dir.path() + "/north");
  fs::create_directories(dir.path() + "/south");
  fs::create_symlink("/dev/null", dir.path() + "/north/pk232");
  fs::create_symlink("/dev/zero", dir.path() + "/south/pk232");
  EXPECT_EQ(LockName(dir.path() + "/north/pk232"), "null");
  EXPECT_EQ(LockName(dir.path() + "/south/pk232"), "zero");
  // A stable name and the device it stands for share one lock, as with other programs.
  fs::create_symlink("/dev/null", dir.path() + "/usb-FTDI-if00-port0");
  EXPECT_EQ(LockName(dir.path() + "/usb-FTDI-if00-port0"), LockName("/dev/null"));
  EXPECT_EQ(LockName("/dev/ttyS0"), "ttyS0");  // whether it exists or not
  EXPECT_EQ(LockName("/dev/pts/3"), "pts_3");
}

// A character device like /dev/null (1, 3) at path with owner uid, group gid and mode.
bool MakeDevice(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  if (mknod(path.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0) return false;
  return chown(path.c_str(), uid, gid) == 0 && chmod(path.c_str(), mode) == 0;
}

TEST(SerialPermissionAdvice, GroupToJoinOnlyWhereItWouldHelp) {
  if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  Scratch dir;
  const struct group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout here";
  const struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
  struct Case {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::string says;
  };
  const Case cases[] = {
      {"ttyUSB0", 0, dialout->gr_gid, 0660,
       "Permission denied; the device belongs to the group dialout: join it (sudo adduser $USER "
       "dialout) and log in again"},
      {"ttyS0", 0, 0, 0600,
       "Permission denied; only root can open it (owner root, mode 600, no group that may use it)"},
      {"ttyS1", 0, 0, 0660,  // the group root is no group to join
       "Permission denied; only root can open it (owner root, mode 660, no group that may use it)"},
      {"pts_3", 0, dialout->gr_gid, 0620,  // the group may write it only
       "Permission denied; only root can open it (owner root, mode 620, no group that may use it)"},
      {"pts_4", nobody->pw_uid, dialout->gr_gid, 0620,  // another user's terminal
       "Permission denied; only its owner nobody (and root) can open it (mode 620)"},
  };
  for (const Case& c : cases) {
    std::string path = dir.path() + "/" + c.name;
    if (!MakeDevice(path, c.uid, c.gid, c.mode)) GTEST_SKIP() << "cannot make device nodes here";
    char reason[300];
    SerialPermissionAdvice(path.c_str(), reason, sizeof reason);
    EXPECT_EQ(reason, c.says) << c.name;
  }
}

TEST(SerialOpen, PathThatIsNoCharacterDeviceIsRefusedAsSuch) {
  Scratch dir;
  std::string file = dir.path() + "/passwd";
  std::ofstream(file) << "root:x:0:0::/root:/bin/sh\n";
  struct Case {
    std::string path;
    const char* kind;
  };
  const Case cases[] = {{file, "a regular file"}, {dir.path(), "a directory"}};
  for (const Case& c : cases) {
    SerialHooks hooks;
    hooks.rx_byte = [](uint8_t, bool) {};
    hooks.tx_next = [] { return -1; };
    char error[300];
    EXPECT_EQ(PcSerialOpen(c.path.c_str(), 9600, hooks, error, sizeof error), -1);
    EXPECT_EQ(std::string(error),
              "cannot open " + c.path + ": not a serial device (" + c.kind + ")");
    EXPECT_FALSE(PcSerialIsOpen());
  }
}

}  // namespace
