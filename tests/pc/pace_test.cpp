#include "pc/pace.h"

#include <gtest/gtest.h>

namespace {

TEST(BytePace, UnpacedAllowsEverythingQueued) {
  BytePace pace{1000};
  EXPECT_EQ(BytePaceAllowed(&pace, 0, 1000, 5000), 5000u);
}

TEST(BytePace, AllowsTheBytesTheTimeGone) {
  BytePace pace{1000};
  // 960 bytes per second (9600 baud): nothing at once, about one byte a millisecond after.
  EXPECT_EQ(BytePaceAllowed(&pace, 960, 1000, 100), 0u);
  EXPECT_EQ(BytePaceAllowed(&pace, 960, 1005, 100), 4u);  // 4.8 bytes
  BytePaceSpent(&pace, 4);
  EXPECT_EQ(BytePaceAllowed(&pace, 960, 1006, 100), 1u);  // 0.8 kept, 0.96 more
  // Fewer queued than allowed: what is queued.
  EXPECT_EQ(BytePaceAllowed(&pace, 960, 1010, 2), 2u);
}

TEST(BytePace, AQuietSpellBuildsUpNoMoreThanTenMilliseconds) {
  BytePace pace{0};
  EXPECT_EQ(BytePaceAllowed(&pace, 960, 5000, 1000), 9u);  // 9.6 bytes, not 4800
  BytePace slow{0};
  EXPECT_EQ(BytePaceAllowed(&slow, 30, 5000, 1000), 1u);  // at least one byte
}

TEST(BytePace, WaitsAByteTimeAtLeastAMillisecond) {
  EXPECT_EQ(BytePaceWaitMs(30), 33);
  EXPECT_EQ(BytePaceWaitMs(960), 1);
  EXPECT_EQ(BytePaceWaitMs(11520), 1);
}

}  // namespace
