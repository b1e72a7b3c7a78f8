// The command line: the program's own switches and the options of this platform.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"

namespace {

// Puts the program name in front, as the parser expects, and passes the device from the
// environment as an argument, so that the tests do not depend on the real one.
CommandLine Parse(std::vector<std::string> args, const char* env_device = nullptr) {
  std::vector<char*> argv;
  static char name[] = "vorlane";
  argv.push_back(name);
  for (auto& a : args) argv.push_back(a.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), env_device);
}

// mail_override is -1 when neither switch is given, 0 after -N and 1 after -M.
struct SwitchCase {
  std::vector<std::string> args;
  bool want_43;
  int mail_override;
};

TEST(CommandLine, ShortSwitchesAreUpperCasedAndComparedWhole) {
  const SwitchCase cases[] = {
      {{}, false, -1},          {{"-H"}, true, -1},
      {{"-h"}, true, -1},        // the 43-line switch, not help
      {{"-M", "-N"}, false, 0},  // the later one wins
      {{"-N", "-M"}, false, 1}, {{"-m"}, false, 1},
  };
  for (const auto& c : cases) {
    CommandLine cl = Parse(c.args);
    std::string what;
    for (auto& a : c.args) what += a + " ";
    EXPECT_EQ(cl.want_43, c.want_43) << what;
    EXPECT_EQ(cl.mail_override, c.mail_override) << what;
    EXPECT_STREQ(cl.error, "") << what;
  }
}

TEST(CommandLine, DeviceFromOptionWinsOverEnvironmentAndKeepsItsCase) {
  EXPECT_STREQ(Parse({}, "/dev/ttyUSB0").device, "/dev/ttyUSB0");
  EXPECT_STREQ(Parse({"--device", "/dev/ttyAMA0"}, "/dev/ttyUSB0").device, "/dev/ttyAMA0");
  // The mixed case of this path shows that upper-casing is limited to the short switches.
  EXPECT_STREQ(Parse({"--device=/dev/serial/by-id/Pk"}).device, "/dev/serial/by-id/Pk");
  // "t.log" is consumed as the value of --trace, and the -h behind it is still read as a switch.
  CommandLine cl = Parse({"--sim", "--trace", "t.log", "-h"});
  EXPECT_TRUE(cl.sim);
  EXPECT_STREQ(cl.trace, "t.log");
  EXPECT_TRUE(cl.want_43);
  EXPECT_FALSE(cl.help);
}

// Unlike short switches, a misspelt long option is an error. So is a missing value, or a value
// given to --sim, which takes none.
TEST(CommandLine, BadLongOptionsAreReported) {
  EXPECT_STRNE(Parse({"--devcie", "/dev/x"}).error, "");
  EXPECT_STRNE(Parse({"--device"}).error, "");  // no value
  EXPECT_STRNE(Parse({"--sim=yes"}).error, "");
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
}

}  // namespace

namespace {

// --sim and --device both name the controller; the environment's device is only a default.
TEST(CommandLine, SimAndDeviceTogetherAreAUsageError) {
  // device is the expected result and is compared only in the rows without an error.
  struct Case {
    std::vector<std::string> args;
    const char* env_device;
    bool error;
    const char* device;
  };
  // The conflict is tried in both orders, so it must not depend on which option is read first.
  // With --sim alone the environment's device is dropped and device stays empty.
  const Case cases[] = {
      {{"--sim", "--device", "/dev/ttyS1"}, nullptr, true, ""},
      {{"--device=/dev/ttyS1", "--sim"}, nullptr, true, ""},
      {{"--sim"}, "/dev/ttyUSB0", false, ""},  // --sim wins over the environment
      {{"--device", "/dev/ttyS1"}, "/dev/ttyUSB0", false, "/dev/ttyS1"},
      {{}, "/dev/ttyUSB0", false, "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    CommandLine cl = Parse(c.args, c.env_device);
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(cl.error[0] != '\0', c.error) << what << ": " << cl.error;
    if (c.error) {
      // The message has to name both options, so that the user can see which two collide.
      EXPECT_NE(std::string(cl.error).find("--sim"), std::string::npos) << cl.error;
      EXPECT_NE(std::string(cl.error).find("--device"), std::string::npos) << cl.error;
    } else {
      EXPECT_STREQ(cl.device, c.device) << what;
    }
  }
}

}  // namespace

namespace {

// A lone path is the device, as serial terminals take it; any other word or option is a usage
// error that names what was not understood.
TEST(CommandLine, LonePathIsTheDeviceAndAnythingElseUnknownIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* device;   // when accepted
    const char* mention;  // in the error when refused; nullptr when accepted
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", nullptr},
      {{"-H", "/dev/serial/by-id/usb-FTDI_A5-if00-port0"},
       "/dev/serial/by-id/usb-FTDI_A5-if00-port0",
       nullptr},
      {{"./pk232"}, "./pk232", nullptr},
      {{"tcp:shack-pi:2000"}, "tcp:shack-pi:2000", nullptr},
      {{"--", "-odd/name"}, "-odd/name", nullptr},
      {{"-x", "--sim"}, nullptr, "-x"},
      {{"--sim", "-x"}, nullptr, "-x"},
      {{"-H43"}, nullptr, "-H43"},
      {{"-"}, nullptr, "-"},
      {{"foo"}, nullptr, "foo"},
      {{"ttyUSB0"}, nullptr, "/dev/ttyUSB0"},  // says how a device is named
      {{""}, nullptr, "empty"},
      {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, nullptr, "/dev/ttyUSB1"},
      {{"--device", "/dev/ttyUSB0", "/dev/ttyUSB1"}, nullptr, "/dev/ttyUSB1"},
      {{"/dev/ttyUSB0", "--device", "/dev/ttyUSB1"}, nullptr, "--device"},
      {{"/dev/ttyUSB0", "--sim"}, nullptr, "--sim"},
  };
  for (const Case& c : cases) {
    CommandLine cl = Parse(c.args, "/dev/ttyACM0");
    std::string what;
    for (const auto& a : c.args) what += "[" + a + "] ";
    if (c.mention == nullptr) {
      EXPECT_STREQ(cl.error, "") << what;
      EXPECT_STREQ(cl.device, c.device) << what;
    } else {
      EXPECT_NE(std::string(cl.error).find(c.mention), std::string::npos) << what << cl.error;
      EXPECT_EQ(std::string(cl.error).find('\n'), std::string::npos) << what << cl.error;
    }
  }
}

}  // namespace
