// Runs the incoming-frame handler's fuzz entry in the normal test build (and so under the
// sanitizers): the receiver's seeds, then pseudo-random frames of every kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/incoming_entry.h"

namespace {

TEST(IncomingFuzzReplay, SeedsGoThroughTheHandlerSoundly) {
  const auto dir =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / "receive";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    EXPECT_TRUE(HandleFramesFromBytes(bytes.data(), bytes.size()).sound) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

// Frames of the shown kinds with random data, controls and escapes, some overlong, some cut.
TEST(IncomingFuzzReplay, RandomFramesOfEveryKindLeaveTheWindowSound) {
  std::mt19937 random(4232);
  const uint8_t controls[] = {0x30, 0x31, 0x39, 0x3A, 0x3F, 0x2F, 0x50, 0x59, 0x4F, 0x20, 0xFF};
  const uint8_t data_bytes[] = {0x01, 0x10, 0x17, 0x0D, 0x0A, 0x08, 0x09, 0x07, 0x00, 'A', 0xDB};
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(round));  // PACKET or AMTOR
    int frames = 1 + static_cast<int>(random() % 6);
    for (int f = 0; f < frames; ++f) {
      bytes.push_back(0x01);
      bytes.push_back(controls[random() % sizeof controls]);
      size_t length = random() % (round % 50 == 0 ? 900 : 90);
      for (size_t i = 0; i < length; ++i) {
        bytes.push_back(random() % 2 ? data_bytes[random() % sizeof data_bytes]
                                     : static_cast<uint8_t>(random()));
      }
      if (random() % 8 != 0) bytes.push_back(0x17);  // now and then a frame left without its end
    }
    IncomingRun run = HandleFramesFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(run.sound) << "round " << round;
  }
}

}  // namespace
