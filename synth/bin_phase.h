#pragma once

#include <cmath>
#include <numbers>

namespace plugkit {

// atan2(im, re) in float32 for the phases of spectrum bins, within a few
// units in the last place of the C library's atan2f (signed zeros and the
// quadrants included), without its calls and branches, so a loop over the
// bins can run in vector lanes. Arguments are finite bins; a NaN gives NaN.
// The angle of (|re|, |im|) is atan(small / large) in 0..pi/4, folded out to
// its octant. Above tan(pi/8) the ratio is moved below it by
// atan(t) = pi/4 + atan((t - 1) / (t + 1)); there the odd polynomial (the
// single-precision minimax fit of atan on that range) is within an ulp.
inline float BinPhase(float im, float re) {
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kTanPiOver8 = 0.414213562373095f;
  const float ax = std::fabs(re);
  const float ay = std::fabs(im);
  const bool steep = ay > ax;
  const float small = steep ? ax : ay;
  const float large = steep ? ay : ax;
  // Both zero: the angle is that of the signs alone. Both quotients are
  // formed whatever the case and then chosen, so the loop has no branches.
  const float ratio = small / (large == 0.0f ? 1.0f : large);
  const bool upper = ratio > kTanPiOver8;
  const float offset = upper ? kPi / 4 : 0.0f;
  const float folded = (ratio - 1.0f) / (ratio + 1.0f);
  const float t = upper ? folded : ratio;
  const float z = t * t;
  float angle = ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t + t) + offset;
  angle = steep ? kPi / 2 - angle : angle;
  angle = std::signbit(re) ? kPi - angle : angle;
  return std::copysign(angle, im);
}


}  // namespace plugkit
