// Runs the network serial port's fuzz entry in the normal test build (and so under the
// sanitizers): the committed seeds, then pseudo-random server streams built from telnet and
// RFC 2217 bytes. Whatever the server sent, the program's own bytes reach a telnet peer intact.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "tests/fuzz/comlink_entry.h"

namespace {

std::filesystem::path SeedDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / "comlink";
}

TEST(ComLinkFuzzReplay, SeedsKeepTheProgramsBytesIntact) {
  int seeds = 0;
  int telnet = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir())) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    ComLinkRun run = ComLinkFromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(run.intact) << entry.path();
    telnet += run.telnet ? 1 : 0;
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir();
  EXPECT_GT(telnet, 0) << "no seed reaches telnet";
  EXPECT_LT(telnet, seeds) << "no seed stays raw";
}

TEST(ComLinkFuzzReplay, RandomServerStreamsKeepTheProgramsBytesIntact) {
  std::mt19937 random(2217);
  const uint8_t pieces[] = {0xFF, 0xFA, 0xF0, 0xFB, 0xFC, 0xFD, 0xFE, 44,  0x00, 0x03,
                            0x65, 0x69, 0x01, 0x05, 0x17, 'c',  'm',  'd', ':'};
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes(1 + random() % (round % 50 == 0 ? 4000 : 300));
    for (uint8_t& byte : bytes) {
      byte = random() % 4 == 0 ? static_cast<uint8_t>(random()) : pieces[random() % sizeof pieces];
    }
    if (round % 2 == 0 && bytes.size() > 2) bytes[1] = 0xFF, bytes[2] = 0xFD;  // telnet for half
    ComLinkRun run = ComLinkFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(run.intact) << "round " << round;
  }
}

}  // namespace
