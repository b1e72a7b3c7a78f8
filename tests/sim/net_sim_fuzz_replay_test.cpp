// Runs the TCP client's fuzz entry in the normal test build (and so under the sanitizers): the
// committed seeds, then pseudo-random client input built from telnet, RFC 2217 and framing bytes.
// Whatever came, the controller must afterwards answer on its line.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "tests/fuzz/net_sim_entry.h"

namespace {

std::filesystem::path SeedDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / "net_sim";
}

TEST(NetSimFuzzReplay, SeedsLeaveTheControllerAnswering) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir())) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    NetSimRun run = NetSimFromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(run.answers) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir();
}

TEST(NetSimFuzzReplay, RandomClientInputNeverLeavesTheControllerStuck) {
  std::mt19937 random(2217);
  const uint8_t pieces[] = {0xFF, 0xFA, 0xF0, 0xFB, 0xFD, 44,  0x01, 0x05, 0x08, 0x09, 0x10,
                            0x17, 0x4F, 0x20, 0x03, '\r', '*', 'C',  'O',  'G',  0x1A};
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes(random() % (round % 50 == 0 ? 4000 : 300));
    for (uint8_t& byte : bytes) {
      byte = random() % 3 == 0 ? static_cast<uint8_t>(random()) : pieces[random() % sizeof pieces];
    }
    if (round % 2 == 0 && bytes.size() > 1) bytes[1] = 0xFF;  // telnet for half of them
    NetSimRun run = NetSimFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(run.answers) << "round " << round;
  }
}

}  // namespace
