// Runs the fuzz entries of the settings, defaults and macro readers in the normal test build (and
// so under the sanitizers): the committed seeds, then pseudo-random files built from the bytes
// that matter to each reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/device_entry.h"
#include "tests/fuzz/files_entry.h"
#include "tests/support/program_state.h"

namespace {

// Built from the path the compiler saw: tests/setup/x.cpp goes up two levels to tests, then down
// to fuzz/seeds. The seeds are thus read from the source tree, so moving this file to another
// depth breaks the lookup.
std::filesystem::path SeedDir(const char* reader) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds" / reader;
}

// The sound function returns false on a failed check. The value of longest is a bound that random
// lengths stay below.
struct Reader {
  const char* name;
  bool (*sound)(const uint8_t*, size_t);
  std::string alphabet;
  size_t longest;
};

// Takes the array, not a pointer, so a zero byte inside the literal is kept; N - 1 drops only the
// terminator.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Repeating a byte raises its share: four of the 13 bytes for defaults are commas.
const Reader Readers[] = {
    {"config", ConfigInputSound, Bytes("0123456789-+xabcdefABCDEF .\t\r\n\x01\xff"), 600},
    {"defaults", DefaultsInputSound, Bytes(",,,,ON F0A\0\xff "), 1600},
    {"macros", MacroInputSound, Bytes("\r\n\x1a\x10\0ab"), 1400},
    {"device", DeviceInputSound, Bytes("/dev/tyUSB0 \t\r\n\x01\x7f\xff"), 600},
};

TEST(FilesFuzzReplay, SeedsReadSoundly) {
  for (const Reader& r : Readers) {
    ResetProgramState();
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SeedDir(r.name))) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
      EXPECT_TRUE(r.sound(bytes.data(), bytes.size())) << entry.path();
      ++seeds;
    }
    // An empty directory would otherwise pass without reading anything.
    EXPECT_GT(seeds, 0) << "no seeds in " << SeedDir(r.name);
    WinCloseAll();
  }
}

TEST(FilesFuzzReplay, RandomFilesReadSoundly) {
  // The fixed seed makes a failing round repeatable. One generator serves the whole table, so
  // changing an alphabet or a length also changes the files of the readers after it.
  std::mt19937 random(61);
  for (const Reader& r : Readers) {
    ResetProgramState();
    for (int round = 0; round < 2000; ++round) {
      // Lengths run from 0 to longest - 1, so empty files are tried too.
      std::vector<uint8_t> bytes(random() % r.longest);
      for (uint8_t& b : bytes)
        b = random() % 4 == 0 ? static_cast<uint8_t>(random())
                              : static_cast<uint8_t>(r.alphabet[random() % r.alphabet.size()]);
      ASSERT_TRUE(r.sound(bytes.data(), bytes.size())) << r.name << " round " << round;
    }
    WinCloseAll();
  }
}

}  // namespace
