/*
 * Checks that interleaved frames are averaged into one mono sample each, and that a mean which is
 * not finite as a float becomes zero.
 */
#include "synth/mix_down_to_mono.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MixDownToMono, StoresTheMeanOfEachFrameSummedInDouble) {
  // Summed in float, 1e8 + 1 - 1e8 would lose the 1.
  const float interleaved[] = {1e8f, 1.0f, -1e8f, 0.25f, 0.5f, 0.75f};
  // Ten stale values show that the old contents go: two three-channel frames leave two means.
  std::vector<float> out(10, 9.0f);
  MixDownToMono(interleaved, 2, 3, out);
  EXPECT_EQ(out, (std::vector<float>{static_cast<float>(1.0 / 3), 0.5f}));

  MixDownToMono(interleaved, 0, 3, out);
  EXPECT_TRUE(out.empty());
}

TEST(ChannelMean, NonFiniteMeansBecomeZero) {
  EXPECT_EQ(ChannelMean(3.0, 2), 1.5f);
  EXPECT_EQ(ChannelMean(std::numeric_limits<double>::quiet_NaN(), 2), 0.0f);
  EXPECT_EQ(ChannelMean(std::numeric_limits<double>::infinity(), 1), 0.0f);
  EXPECT_EQ(ChannelMean(1e300, 1), 0.0f);  // beyond float range
}
