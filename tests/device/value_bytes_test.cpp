// Values that hold the link's framing bytes (as a damaged or hand-made defaults file can give
// them) go into command frames as data: an SOH or ETB behind a DLE, a DLE pair as it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/params.h"
#include "pc/ascii.h"

namespace {

class ValueBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { ParamsReset(); }
  void TearDown() override { ParamsReset(); }
  // The frame in CommandBuffer, length bytes.
  static std::string Frame(int length) {
    return std::string(reinterpret_cast<const char*>(CommandBuffer), static_cast<size_t>(length));
  }
};

const std::string Start = "\x01O";
const std::string End = "\x17";

TEST_F(ValueBytesTest, FramingBytesInValuesGoBehindADle) {
  struct Case {
    const char* name;
    const char* value;  // MYCALL's value
    std::string frame;  // the frame built from it
  } cases[] = {
      {"an SOH that would start a command frame", "\x01OXX     ",
       Start + "ML\x10\x01OXX     " + End},
      {"an ETB that would end the frame early",
       "K1\x17"
       "AB    ",
       Start +
           "MLK1\x10\x17"
           "AB    " +
           End},
      {"a DLE pair stays one pair", "\x10\x01X      ", Start + "ML\x10\x01X      " + End},
      {"a DLE quoting a DLE", "\x10\x10\x17      ", Start + "ML\x10\x10\x10\x17      " + End},
      {"a lone DLE at the end is dropped", "K1ABC\x10", Start + "MLK1ABC" + End},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(PacketValues[PlaceMYC], ValueSize, "%s", c.value);
    EXPECT_EQ(Frame(ParamBuild(GroupPacket, PlaceMYC)), c.frame);
  }
}

TEST_F(ValueBytesTest, MessageTextsAndCallsCarryTheirFramingBytesAsData) {
  std::snprintf(Messages.unproto, sizeof Messages.unproto, "CQ\x01\x17");
  EXPECT_EQ(Frame(ParamBuildText("UN", Messages.unproto)), Start + "UNCQ\x10\x01\x10\x17" + End);
  std::snprintf(Messages.mbx1, sizeof Messages.mbx1, "A\x17");
  std::snprintf(Messages.mbx2, sizeof Messages.mbx2, "\x01");
  EXPECT_EQ(Frame(ParamBuildMbx()), Start + "MBA\x10\x17 \x10\x01" + End);
  std::snprintf(Messages.cfrom.mode, sizeof Messages.cfrom.mode, "Yes ");
  std::snprintf(Messages.cfrom.calls[0], sizeof Messages.cfrom.calls[0], "W1\x17W      ");
  EXPECT_EQ(Frame(ParamBuildAddress("CF", Messages.cfrom)),
            Start + "CFYes W1\x10\x17W       " + End);
}

TEST_F(ValueBytesTest, AFullFrameNeverEndsInsideAnEscape) {
  // Every byte an SOH: each takes two bytes of the frame, and the frame still ends in its ETB.
  std::memset(Messages.unproto, 0x01, sizeof Messages.unproto - 1);
  Messages.unproto[sizeof Messages.unproto - 1] = '\0';
  const int length = ParamBuildText("UN", Messages.unproto);
  ASSERT_LT(length, CommandBufferSize);
  EXPECT_EQ(CommandBuffer[length - 1], ETB);
  for (int i = 4; i < length - 1; i += 2) {
    EXPECT_EQ(CommandBuffer[i], DLE) << i;
    EXPECT_EQ(CommandBuffer[i + 1], SOH) << i;
  }
}

}  // namespace
