// Runs the fuzz entries of the help index reader and the viewer's line splitting in the normal
// test build (and so under the sanitizers): the committed seeds, then pseudo-random input built
// from the bytes that matter to each.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/help_entry.h"
#include "tests/fuzz/lines_entry.h"

namespace {

// Climbs from this source file to the tests directory, so the seeds are read from the source tree.
// A relative __FILE__ would be resolved against the current directory.
std::filesystem::path SeedDir(const char* name) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / name;
}

// A missing directory makes the iterator throw, which fails the test. The order of the seeds is
// unspecified.
std::vector<std::vector<uint8_t>> Seeds(const char* name) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir(name))) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Sizes run from 0 to max_size - 1, so max_size and the alphabet must not be empty. About a
// quarter of the bytes are drawn from all 256 values, the rest from the alphabet.
std::vector<uint8_t> Noise(std::mt19937& random, const std::vector<uint8_t>& alphabet,
                           size_t max_size) {
  std::vector<uint8_t> bytes(random() % max_size);
  for (uint8_t& byte : bytes)
    byte =
        random() % 4 == 0 ? static_cast<uint8_t>(random()) : alphabet[random() % alphabet.size()];
  return bytes;
}

TEST(HelpFuzzReplay, SeedsAndNoise) {
  std::vector<std::vector<uint8_t>> seeds = Seeds("help");
  // Keeps an empty or thinned seed directory from passing unnoticed.
  ASSERT_GE(seeds.size(), 5u);
  for (const auto& seed : seeds) EXPECT_TRUE(HelpInputSound(seed.data(), seed.size()));
  // The fixed seed makes a reported round number reproducible.
  std::mt19937 random(7);
  const std::vector<uint8_t> alphabet = {'.', '\n', '\r', 0x1A, 'F', '0', ' ', 'x'};
  for (int round = 0; round < 2000; ++round) {
    // Every fiftieth round, from round 0, may reach 5999 bytes; the others stop at 299.
    std::vector<uint8_t> bytes = Noise(random, alphabet, round % 50 == 0 ? 6000 : 300);
    ASSERT_TRUE(HelpInputSound(bytes.data(), bytes.size())) << "round " << round;
  }
}

TEST(LinesFuzzReplay, SeedsAndNoise) {
  std::vector<std::vector<uint8_t>> seeds = Seeds("lines");
  ASSERT_GE(seeds.size(), 5u);
  for (const auto& seed : seeds) EXPECT_TRUE(LinesInputSound(seed.data(), seed.size()));
  std::mt19937 random(8);
  const std::vector<uint8_t> alphabet = {'a', '\n', '\r', 0x1A, ' ', '\t', 0};
  for (int round = 0; round < 2000; ++round) {
    // An empty vector is possible, so the entry must accept size 0.
    std::vector<uint8_t> bytes = Noise(random, alphabet, round % 50 == 0 ? 5000 : 400);
    ASSERT_TRUE(LinesInputSound(bytes.data(), bytes.size())) << "round " << round;
  }
}

}  // namespace
