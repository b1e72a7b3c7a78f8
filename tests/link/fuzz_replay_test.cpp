// Runs the fuzz entries of the frame receiver and of the terminal loop in the normal test build
// (and so under the sanitizers): the committed seeds, then pseudo-random line noise built from
// the framing bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/receive_entry.h"
#include "tests/fuzz/screen_entry.h"

namespace {

std::filesystem::path SeedDir(const char* target) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / target;
}

std::vector<uint8_t> ReadSeed(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

void ExpectClean(const ReceiveRun& run, const std::string& name) {
  EXPECT_TRUE(run.sound) << name;
  EXPECT_TRUE(run.prompt) << name << ": a counted frame was waited for or not taken";
  EXPECT_TRUE(run.recovered) << name << ": the controller's frame after the noise was lost";
}

TEST(ReceiveFuzzReplay, SeedsGoThroughTheReceiverSoundly) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir("receive"))) {
    std::vector<uint8_t> bytes = ReadSeed(entry.path());
    ExpectClean(ReceiveFramesFromBytes(bytes.data(), bytes.size()), entry.path().string());
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir("receive");
}

TEST(ReceiveFuzzReplay, KnownSeedsYieldTheirFrames) {
  struct SeedCase {
    const char* name;
    int frames;
  };
  const SeedCase cases[] = {
      {"poll_and_ack", 2},        {"overlong", 1},     {"lone_etb", 0},
      {"stray_etbs", 0},          {"dle_at_end", 0},   {"soh_inside_frame", 1},
      {"lone_dle_then_reply", 1}, {"soh_soh_text", 1},
  };
  for (SeedCase c : cases) {
    std::vector<uint8_t> bytes = ReadSeed(SeedDir("receive") / c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    EXPECT_EQ(ReceiveFramesFromBytes(bytes.data(), bytes.size()).frames, c.frames) << c.name;
  }
}

// Noise made of the framing bytes, sent in bursts of every size, up to three rings' worth.
std::vector<uint8_t> FramingNoise(std::mt19937& random, size_t length) {
  const uint8_t framing[] = {0x01, 0x10, 0x17, 'G', 'X', 0x00, 0xFF, 0x4F, 0x30};
  std::vector<uint8_t> bytes(length);
  bytes[0] = static_cast<uint8_t>(random());
  bytes[1] = static_cast<uint8_t>(random());
  for (size_t i = 2; i < length; ++i) {
    bytes[i] =
        random() % 3 == 0 ? static_cast<uint8_t>(random()) : framing[random() % sizeof framing];
  }
  return bytes;
}

TEST(ReceiveFuzzReplay, RandomLineNoiseNeverBreaksTheReceiver) {
  std::mt19937 random(232);
  for (int round = 0; round < 1000; ++round) {
    std::vector<uint8_t> bytes =
        FramingNoise(random, 3 + random() % (round % 50 == 0 ? 3000 : 120));
    ReceiveRun run = ReceiveFramesFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(run.sound && run.prompt && run.recovered) << "round " << round;
  }
}

void ExpectClean(const ScreenRun& run, const std::string& name) {
  EXPECT_TRUE(run.ended) << name << ": the screen did not come back";
  EXPECT_LE(run.key_wait_ms, ScreenKeyBoundMs) << name << ": keys went unread";
  EXPECT_LE(run.poll_gap_ms, ScreenPollBoundMs) << name << ": polling stopped";
  EXPECT_GE(run.lines_sent, run.lines_typed) << name << ": typed lines were not sent";
  EXPECT_GT(run.lines_typed, 0) << name;
  EXPECT_FALSE(run.other_data) << name;
}

// The seeds are the lines that froze or killed the screen: a hundred stray ETBs, a ring's worth
// without an ETB, a bursty random flood, broken frames ahead of a reply; and refusals forged by
// the noise, which keep a typed line's exchange from polling for longest.
TEST(ScreenFuzzReplay, SeedsLeaveTheScreenTakingKeysAndPolling) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SeedDir("screen"))) {
    std::vector<uint8_t> bytes = ReadSeed(entry.path());
    ExpectClean(RunScreenUnderNoise(bytes.data(), bytes.size()), entry.path().string());
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir("screen");
}

TEST(ScreenFuzzReplay, RandomLineNoiseNeverStopsTheScreen) {
  std::mt19937 random(4232);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> bytes = FramingNoise(random, 3 + random() % 2000);
    ExpectClean(RunScreenUnderNoise(bytes.data(), bytes.size()), "round " + std::to_string(round));
  }
}

}  // namespace
