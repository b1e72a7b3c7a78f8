// Runs the frame receiver's fuzz entry in the normal test build (and so under the sanitizers):
// the committed seeds, then pseudo-random line noise built from the framing bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/receive_entry.h"

namespace {

std::filesystem::path SeedDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / "receive";
}

TEST(ReceiveFuzzReplay, SeedsGoThroughTheReceiverSoundly) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir())) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    ReceiveRun run = ReceiveFramesFromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(run.sound) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir();
}

TEST(ReceiveFuzzReplay, KnownSeedsYieldTheirFrames) {
  struct SeedCase {
    const char* name;
    int frames;
  };
  for (SeedCase c : {SeedCase{"poll_and_ack", 2}, SeedCase{"overlong", 1}, SeedCase{"lone_etb", 0},
                     SeedCase{"dle_at_end", 0}}) {
    std::ifstream file(SeedDir() / c.name, std::ios::binary);
    ASSERT_TRUE(file) << c.name;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(ReceiveFramesFromBytes(bytes.data(), bytes.size()).frames, c.frames) << c.name;
  }
}

TEST(ReceiveFuzzReplay, RandomLineNoiseNeverBreaksTheReceiver) {
  std::mt19937 random(232);
  const uint8_t framing[] = {0x01, 0x10, 0x17, 'G', 'X', 0x00, 0xFF, 0x4F, 0x30};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(random() % (round % 100 == 0 ? 3000 : 120));
    for (uint8_t& byte : bytes) {
      byte =
          random() % 3 == 0 ? static_cast<uint8_t>(random()) : framing[random() % sizeof framing];
    }
    ReceiveRun run = ReceiveFramesFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(run.sound) << "round " << round;
  }
}

}  // namespace
