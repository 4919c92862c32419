#include "synth/ladder_filter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LadderFilter, CutoffIsLimitedToZeroAndNearlyHalfTheRate) {
  EXPECT_EQ(LadderFilter::CutoffCoefficient(20000.0, 44100.0), 0.45 * 1.16);
  EXPECT_EQ(LadderFilter::CutoffCoefficient(1e9, 44100.0), 0.45 * 1.16);
  EXPECT_NEAR(LadderFilter::CutoffCoefficient(20.0, 44100.0), 0.000526, 5e-7);
  EXPECT_EQ(LadderFilter::CutoffCoefficient(-5.0, 44100.0), 0.0);

  // Above the limit every cutoff sounds the same.
  LadderFilter atLimit;
  LadderFilter farAbove;
  for (int i = 0; i < 500; ++i) {
    const double x = std::sin(i * 0.3);
    ASSERT_EQ(atLimit.Process(x, 20000.0, 0.5, 44100.0), farAbove.Process(x, 1e9, 0.5, 44100.0)) << i;
  }
}

// Tiny stage outputs are stored as exact zeros; the stage input is kept.
TEST(LadderFilter, FlushesTinyStageOutputsButNotTheStageInput) {
  LadderFilter filter;
  const double out = filter.Process(1e-14, 2000.0, 0.0, 44100.0);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(filter.y1, 0.0);
  EXPECT_EQ(filter.y4, 0.0);
  EXPECT_GT(filter.x1, 0.0);
  EXPECT_LT(filter.x1, 1e-15);
}

TEST(LadderFilter, PassesAConstantAndDecaysToExactSilence) {
  LadderFilter filter;
  double out = 0.0;
  for (int i = 0; i < 20000; ++i) out = filter.Process(0.5, 2000.0, 0.0, 44100.0);
  // Each stage has a DC gain of 1.3 / fc and the input stage scales by
  // 0.35013 x fc^4, so without resonance a constant leaves as tanh of itself.
  EXPECT_NEAR(out, std::tanh(0.5) * (1.3 * 1.3 * 1.3 * 1.3 * 0.35013), 1e-9);
  for (int i = 0; i < 200000; ++i) out = filter.Process(0.0, 2000.0, 0.3, 44100.0);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(filter.y1, 0.0);
  EXPECT_EQ(filter.y2, 0.0);
  EXPECT_EQ(filter.y3, 0.0);
}

}  // namespace
