#include "synth/bin_phase.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace plugkit {
namespace {

int UlpDistance(float a, float b) {
  const auto ordered = [](float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
  };
  return static_cast<int>(std::abs(static_cast<std::int64_t>(ordered(a)) - ordered(b)));
}

// Both signs of zero on both axes and the axes themselves: the exact angles
// and signs of atan2f, which the page sees for bin 0 and silent bins.
TEST(BinPhase, ZerosAxesAndDiagonalsAsAtan2f) {
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.5e-30f, -2.0e20f};
  for (const float im : values) {
    for (const float re : values) {
      const float expected = std::atan2(im, re);
      const float phase = BinPhase(im, re);
      EXPECT_EQ(std::signbit(phase), std::signbit(expected)) << im << ", " << re;
      EXPECT_LE(UlpDistance(phase, expected), 3) << im << ", " << re;
    }
  }
  EXPECT_TRUE(std::isnan(BinPhase(std::nanf(""), 1.0f)));
  EXPECT_TRUE(std::isnan(BinPhase(1.0f, std::nanf(""))));
}

// Every quadrant and magnitudes far apart, with pairs close to the diagonal
// where the folding changes: within 3 ulp of atan2f.
TEST(BinPhase, WithinThreeUlpOfAtan2fEverywhere) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  int worst = 0;
  for (int i = 0; i < 2'000'000; ++i) {
    const float im = std::ldexp(mantissa(random), exponent(random));
    const float re = i % 4 == 0 ? im * (1.0f + 1e-3f * mantissa(random)) : std::ldexp(mantissa(random), exponent(random));
    const int distance = UlpDistance(BinPhase(im, re), std::atan2(im, re));
    if (distance > worst) worst = distance;
    ASSERT_LE(distance, 3) << im << ", " << re;
  }
  EXPECT_GT(worst, 0) << "the comparison ran against the C library, not itself";
}

}  // namespace
}  // namespace plugkit
