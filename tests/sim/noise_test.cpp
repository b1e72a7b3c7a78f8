// Line noise: long runs of random bytes, heavy in the framing bytes, in every start state. The
// controller must survive them (the sanitizer build watches the buffers) and answer properly
// once a clean block comes.

#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

struct Noise {
  uint32_t state;
  uint8_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    static const uint8_t Framing[] = {0x01, 0x10, 0x17, 'O', 'G', 0x20, 0x40, 0x4F, '\r', '*'};
    uint32_t pick = state % 4;
    return pick == 0 ? Framing[(state >> 8) % sizeof Framing] : static_cast<uint8_t>(state >> 16);
  }
};

TEST(SimNoise, SurvivesRandomBytesAndAnswersAfterwards) {
  for (SimStart start : {SimPowerOn, SimCommandMode, SimHostMode}) {
    SimFixture f(start, 3, 11);
    Noise noise{0x12345u + static_cast<uint32_t>(start)};
    for (int burst = 0; burst < 400; ++burst) {
      std::string bytes;
      for (int i = 0; i < 500; ++i) bytes += static_cast<char>(noise.Next());
      f.Send(bytes);
      f.Advance(25);
      f.Take();
    }
    // Back to a known state the way the program would get there.
    f.Send("*");
    f.Send("\x11\x18\x03HOST ON\r");
    f.Send("\x01\x01OHPY\x17");
    f.Take();
    f.Send("\x01\x01OHON\x17");
    f.Send("\x11\x18\x03HOST ON\r");
    f.Take();
    ASSERT_EQ(SimCurrentState(f.sim), SimInHostMode) << start;
    EXPECT_EQ(f.Command("HPY"), Status("HP", 0)) << start;
    EXPECT_EQ(f.Command("PL77"), Status("PL", 0)) << start;
    EXPECT_EQ(f.Command("PL"), "PL77") << start;
  }
}

}  // namespace
