/*
 * Compares the vector math functions with <cmath> at each level the processor supports, and checks
 * the switch between levels. The level is state shared by the whole program: the AtVectorMathLevel
 * fixture sets it before a parameterized test and restores the best one afterwards. The last test
 * starts by expecting that best level, so whatever changes the level has to put it back.
 */
#include "synth/vector_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/synth/vector_math_levels.h"

namespace {

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b) {
  // Maps the bits to integers that rise with the value, so neighbouring doubles differ by 1 even
  // across zero: -0.0 and 0.0 both give 0, the smallest negative double gives -1.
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
      // Walks a grid of 2000 arguments in steps of count. With 19, the last call starts at 1995
      // and wraps round to arguments 0 to 13.
      for (int start = 0; start < 2000; start += count) {
        // None of the functions gives -7 in its range, so an element left unwritten shows as a
        // huge distance.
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
  // Nine values leave a tail after whole vectors of four or eight; the tenth must survive.
  double values[10] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 99.0};
  VectorCos(values, values, 9);
  EXPECT_NEAR(values[8], std::cos(4.5), 1e-15);
  EXPECT_EQ(values[9], 99.0);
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
  // A plain TEST has no fixture to restore the level for the tests that follow.
  EXPECT_TRUE(UseVectorMathLevel(BestVectorMathLevel()));
}

}  // namespace
