#include "synth/vector_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/synth/vector_math_levels.h"

namespace {

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b) {
  auto ordered = [](double v) {
    const int64_t bits = std::bit_cast<int64_t>(v);
    return bits < 0 ? INT64_MIN - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

struct Function {
  const char* name;
  void (*vector)(const double*, double*, int);
  double (*scalar)(double);
  double from, to;  // the argument range the engines use, and then some
};

const Function kFunctions[] = {
    {"cos", VectorCos, [](double x) { return std::cos(x); }, -4.0, 4.0},
    {"sin", VectorSin, [](double x) { return std::sin(x); }, -1.0, 60.0},
    {"tanh", VectorTanh, [](double x) { return std::tanh(x); }, -25.0, 25.0},
    {"exp2", VectorExp2, [](double x) { return std::exp2(x); }, -1.0, 1.0},
};

class VectorMath : public AtVectorMathLevel<VectorMathLevel> {};

// Every count from 1 to 19 (whole vectors and every tail), every value
// within 4 ulp of <cmath>, exactly equal at the scalar level.
TEST_P(VectorMath, StaysWithinFourUlpOfTheScalarFunctionsForEveryCount) {
  const int64_t allowed = GetParam() == VectorMathLevel::kScalar ? 0 : 4;
  for (const Function& f : kFunctions) {
    int64_t worst = 0;
    for (int count = 1; count <= 19; ++count) {
      for (int start = 0; start < 2000; start += count) {
        std::vector<double> x(count), y(count, -7.0);
        for (int i = 0; i < count; ++i) x[i] = f.from + (f.to - f.from) * ((start + i) % 2000) / 2000.0;
        f.vector(x.data(), y.data(), count);
        for (int i = 0; i < count; ++i) worst = std::max(worst, UlpDistance(y[i], f.scalar(x[i])));
      }
    }
    EXPECT_LE(worst, allowed) << f.name;
  }
}

TEST_P(VectorMath, ComputesInPlaceAndLeavesWhatFollowsTheCount) {
  double values[10] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 99.0};
  VectorCos(values, values, 9);
  EXPECT_NEAR(values[8], std::cos(4.5), 1e-15);
  EXPECT_EQ(values[9], 99.0);
}

// The filters' tanh pair: within 3 ulp over the whole line (tiny, large,
// signed zeros, infinities), exact at the scalar level, NaN kept.
TEST_P(VectorMath, TanhPairStaysWithinThreeUlp) {
  const int64_t allowed = GetParam() == VectorMathLevel::kScalar ? 0 : 3;
  int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = (i % 2 == 0 ? 1.0 : -1.0) * std::ldexp(1.0 + (i % 977) / 977.0, i % 70 - 60);
    const TanhPair t = VectorTanhPair(x, -x / 3.0);
    worst = std::max({worst, UlpDistance(t.first, std::tanh(x)), UlpDistance(t.second, std::tanh(-x / 3.0))});
  }
  EXPECT_LE(worst, allowed);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double x : {0.0, -0.0, inf, -inf, 1e300, -20.0}) {
    const TanhPair t = VectorTanhPair(x, x);
    EXPECT_EQ(std::bit_cast<uint64_t>(t.first), std::bit_cast<uint64_t>(std::tanh(x))) << x;
  }
  EXPECT_TRUE(std::isnan(VectorTanhPair(std::numeric_limits<double>::quiet_NaN(), 0.0).first));
}

// 2^x near zero gives <cmath>'s values: all of them at the scalar level, all
// but a rare one (glibc's own rounding margin) and by one ulp at the vector
// levels; beyond 1/64 it is VectorExp2.
TEST_P(VectorMath, Exp2NearZeroGivesTheScalarValues) {
  const bool exact = GetParam() == VectorMathLevel::kScalar;
  constexpr int kCount = 100003;
  std::vector<double> x(kCount), y(kCount);
  for (int i = 0; i < kCount; ++i) x[i] = (i - kCount / 2) * (1.0 / 64.0) / (kCount / 2) * 0.999;
  VectorExp2NearZero(x.data(), y.data(), kCount);
  int differing = 0;
  for (int i = 0; i < kCount; ++i) {
    const int64_t d = UlpDistance(y[i], std::exp2(x[i]));
    ASSERT_LE(d, exact ? 0 : 1) << x[i];
    differing += d != 0;
  }
  EXPECT_LE(differing, exact ? 0 : kCount / 500);
  double wide[3] = {0.5, -0.75, 0.01}, out[3];
  VectorExp2NearZero(wide, out, 3);
  for (int i = 0; i < 3; ++i) EXPECT_LE(UlpDistance(out[i], std::exp2(wide[i])), exact ? 0 : 4);
}

INSTANTIATE_TEST_SUITE_P(Levels, VectorMath, testing::ValuesIn(SupportedVectorMathLevels()),
                         [](const auto& info) { return std::string(VectorMathLevelName(info.param)); });

TEST(VectorMathLevel, StartsAtTheBestLevelAndRefusesOneTheProcessorLacks) {
  EXPECT_EQ(ActiveVectorMathLevel(), BestVectorMathLevel());
  if (BestVectorMathLevel() != VectorMathLevel::kAvx512) {
    EXPECT_FALSE(UseVectorMathLevel(VectorMathLevel::kAvx512));
    EXPECT_EQ(ActiveVectorMathLevel(), BestVectorMathLevel());
  }
  EXPECT_TRUE(UseVectorMathLevel(VectorMathLevel::kScalar));
  EXPECT_EQ(ActiveVectorMathLevel(), VectorMathLevel::kScalar);
  EXPECT_TRUE(UseVectorMathLevel(BestVectorMathLevel()));
}

}  // namespace
