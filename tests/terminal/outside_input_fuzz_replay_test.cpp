// Runs the fuzz entries of PKMAIL.SAV, the mailbox read-out and the QSO log reader in the normal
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

#include "tests/fuzz/adif_entry.h"
#include "tests/fuzz/mail_entry.h"

namespace {

std::vector<std::vector<uint8_t>> Seeds(const char* name) {
  const auto dir =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / name;
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Pieces of the alphabet's texts and single bytes, some of them anything at all.
std::vector<uint8_t> Noise(std::mt19937& random, const std::vector<std::string>& alphabet,
                           size_t max_size) {
  std::vector<uint8_t> bytes;
  const size_t size = random() % max_size;
  while (bytes.size() < size) {
    if (random() % 4 == 0) {
      bytes.push_back(static_cast<uint8_t>(random()));
    } else {
      const std::string& piece = alphabet[random() % alphabet.size()];
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
  }
  return bytes;
}

struct Entry {
  const char* seeds;
  bool (*sound)(const uint8_t*, size_t);
  std::vector<std::string> alphabet;
};

TEST(OutsideInputFuzzReplay, SeedsAndNoise) {
  const Entry entries[] = {
      {"mailfile",
       MailFileInputSound,
       {"VORLANE PakMail 1\r\n", "Controller: PK-232\r\n", "Mycall: PK232\r\n", "Messages: 1\r\n",
        "Message: 1\r\n", "From: W1AW\r\n", "To: ALL\r\n", "Title: 2\r\n", "Text: 0\r\n",
        "End: 1\r\n", "\r\n", "\xFE", "0", ": "}},
      {"mailread",
       MailReadInputSound,
       {"Msg# ", "  From: ", "  To: ", "\rTitle: ", "\r", "\n", " 12 ", "99", "100", "W1AW", " "}},
      {"adif",
       AdifInputSound,
       {"<EOH>", "<EOR>", "<CALL:4>", "W1AW", "<FREQ:6>", "14.105", "<BAND:3>", "<COMMENT:", "80>",
        "<eor>", ":", "<", ">", "\r\n"}},
  };
  std::mt19937 random(11);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.seeds);
    const auto seeds = Seeds(entry.seeds);
    ASSERT_GE(seeds.size(), 5u);
    for (const auto& seed : seeds) EXPECT_TRUE(entry.sound(seed.data(), seed.size()));
    for (int round = 0; round < 3000; ++round) {
      const std::vector<uint8_t> bytes =
          Noise(random, entry.alphabet, round % 50 == 0 ? 4000 : 300);
      ASSERT_TRUE(entry.sound(bytes.data(), bytes.size())) << "round " << round;
    }
  }
}

}  // namespace
