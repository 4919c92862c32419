#pragma once

#include <cmath>

// The synthesizer's guarded clamp: a NaN yields the middle of the range, so a
// corrupted setting still gives a sound inside the range.
inline double ClampOrMidpoint(double x, double lo, double hi) {
  if (std::fpclassify(x) == FP_NAN) return (lo + hi) / 2;
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}
