/*
 * Checks that ClampOrMidpoint keeps values within lo and hi, infinities included, and turns NaN
 * into the middle of the range.
 */
#include "synth/clamp_or_midpoint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ClampOrMidpoint, NaNGivesTheMiddleAndEverythingElseIsClamped) {
  struct Case {
    double x, lo, hi, expected;
  };
  // The comparison is exact; for NaN in 0.2 to 120 the result is (0.2 + 120) / 2 = 60.1.
  const Case cases[] = {
      {kNaN, 0.2, 120.0, 60.1},  {kNaN, 10.0, 150.0, 80.0}, {kNaN, 0.0, 0.95, 0.475},
      {kNaN, -1.0, 1.0, 0.0},    {-0.5, 0.0, 1.0, 0.0},     {1.5, 0.0, 1.0, 1.0},
      {-kInf, 0.0, 1.0, 0.0},    {kInf, 0.0, 1.0, 1.0},     {0.25, 0.0, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampOrMidpoint(c.x, c.lo, c.hi), c.expected) << c.x << " in " << c.lo << ".." << c.hi;
  }
}

}  // namespace
