// The functions the engines compile into their loops at the vector levels
// (they need AVX2 and FMA, which every vector level has).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "synth/exp2_near_zero.h"
#include "synth/tanh_pair.h"
#include "synth/vector_math.h"

namespace {

int64_t UlpDistance(double a, double b) {
  auto ordered = [](double v) {
    const int64_t bits = std::bit_cast<int64_t>(v);
    return bits < 0 ? INT64_MIN - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

__attribute__((target("avx2,fma"))) void TanhOfBoth(double a, double b, double gain, double& ta, double& tb) {
  const __m128d out = ScaledTanhPairFma(_mm_setr_pd(a, b), _mm_set1_pd(gain));
  ta = _mm_cvtsd_f64(out);
  tb = _mm_cvtsd_f64(_mm_unpackhi_pd(out, out));
}

__attribute__((target("avx2,fma"))) void Exp2OfFour(const double* x, double* y) {
  _mm256_storeu_pd(y, Exp2NearZero(_mm256_loadu_pd(x)));
}

class InPlaceMath : public testing::Test {
 protected:
  void SetUp() override {
    if (BestVectorMathLevel() == VectorMathLevel::kScalar) GTEST_SKIP() << "no vector level here, nothing runs these";
  }
};

// Within 3 ulp of <cmath> from tiny to saturated arguments, both signs; the
// gain taken inside stays within one more; signed zeros, infinities and NaN
// as tanh has them.
TEST_F(InPlaceMath, TanhPairStaysWithinThreeUlpOfTanh) {
  int64_t worst = 0, worstScaled = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = (i % 2 == 0 ? 1.0 : -1.0) * std::ldexp(1.0 + (i % 977) / 977.0, i % 70 - 60);
    double a = 0.0, b = 0.0;
    TanhOfBoth(x, -x / 3.0, 1.0, a, b);
    worst = std::max({worst, UlpDistance(a, std::tanh(x)), UlpDistance(b, std::tanh(-x / 3.0))});
    TanhOfBoth(x, x, 0.37, a, b);
    worstScaled = std::max(worstScaled, UlpDistance(a, std::tanh(x) * 0.37));
  }
  EXPECT_LE(worst, 3);
  EXPECT_LE(worstScaled, 4);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double x : {0.0, -0.0, inf, -inf, 1e300, -20.0}) {
    double a = 0.0, b = 0.0;
    TanhOfBoth(x, x, 1.0, a, b);
    EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(std::tanh(x))) << x;
  }
  double a = 0.0, b = 0.0;
  TanhOfBoth(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, a, b);
  EXPECT_TRUE(std::isnan(a));
}

// Correctly rounded but for rare values, so it gives glibc's exp2 for all
// but about one value in a thousand (glibc's own margin over half an ulp),
// and then by one ulp.
TEST_F(InPlaceMath, Exp2NearZeroGivesTheScalarValues) {
  constexpr int kCount = 100000;
  int differing = 0;
  for (int i = 0; i < kCount; i += 4) {
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) x[k] = (i + k - kCount / 2) * (1.0 / 64.0) / (kCount / 2) * 0.999;
    Exp2OfFour(x, y);
    for (int k = 0; k < 4; ++k) {
      const int64_t d = UlpDistance(y[k], std::exp2(x[k]));
      ASSERT_LE(d, 1) << x[k];
      differing += d != 0;
    }
  }
  EXPECT_LE(differing, kCount / 500);
}

}  // namespace
