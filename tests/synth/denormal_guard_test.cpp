/*
 * Checks that DenormalGuard sets the two MXCSR bits that make subnormal numbers count as zero, and
 * puts the saved value back when its scope ends. Each test first clears both bits, so that the
 * guard has something to change whatever state the thread was in.
 */
#include "synth/denormal_guard.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <limits>
#include <stdexcept>

namespace {

constexpr unsigned kBothBits = DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero;
constexpr unsigned kRoundTowardZero = 0x6000;  // MXCSR bits 13-14

// Restores the test thread's MXCSR whatever a test leaves behind.
class DenormalGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { original_ = _mm_getcsr(); }
  void TearDown() override { _mm_setcsr(original_); }

 private:
  unsigned original_ = 0;
};

double HalfOf(double x) {
  // volatile keeps the multiplication at run time; folded at compile time it would ignore MXCSR.
  volatile double value = x;
  return value * 0.5;
}

TEST_F(DenormalGuardTest, SetsBothBitsKeepsTheOthersAndRestoresTheSavedValue) {
  const unsigned before = (_mm_getcsr() & ~kBothBits) | kRoundTowardZero;
  _mm_setcsr(before);
  {
    const DenormalGuard guard;
    EXPECT_EQ(_mm_getcsr(), before | kBothBits);
    {
      // Saves a value that already has both bits set, so its end leaves them on for the outer
      // guard.
      const DenormalGuard nested;
      EXPECT_EQ(_mm_getcsr(), before | kBothBits);
    }
    EXPECT_EQ(_mm_getcsr(), before | kBothBits);
  }
  EXPECT_EQ(_mm_getcsr(), before);
}

TEST_F(DenormalGuardTest, SubnormalsCountAsZeroOnlyWhileItLives) {
  _mm_setcsr(_mm_getcsr() & ~kBothBits);
  const double subnormal = std::numeric_limits<double>::min() / 4;
  EXPECT_NE(HalfOf(subnormal), 0.0);
  {
    const DenormalGuard guard;
    EXPECT_EQ(HalfOf(subnormal), 0.0);
    // Here the input is normal and just the result is subnormal, which is the flush-to-zero case.
    EXPECT_EQ(HalfOf(std::numeric_limits<double>::min()), 0.0);
  }
  EXPECT_NE(HalfOf(subnormal), 0.0);
}

TEST_F(DenormalGuardTest, RestoresWhenTheScopeIsLeftByAnException) {
  const unsigned before = _mm_getcsr() & ~kBothBits;
  _mm_setcsr(before);
  EXPECT_THROW(
      {
        const DenormalGuard guard;
        throw std::runtime_error("leaving the block");
      },
      std::runtime_error);
  EXPECT_EQ(_mm_getcsr(), before);
}

}  // namespace
