#include "synth/bin_phase.h"

#include <cmath>
#include <numbers>

namespace plugkit {

// The angle of (|re|, |im|) as atan(small / large) in 0..pi/4, folded out to
// its octant. Above tan(pi/8) the ratio is moved below it by
// atan(t) = pi/4 + atan((t - 1) / (t + 1)); there the odd polynomial (the
// single-precision minimax fit of atan on that range) is within an ulp.
float BinPhase(float im, float re) {
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kTanPiOver8 = 0.414213562373095f;
  const float ax = std::fabs(re);
  const float ay = std::fabs(im);
  const bool steep = ay > ax;
  const float small = steep ? ax : ay;
  const float large = steep ? ay : ax;
  // Both zero: the angle is that of the signs alone.
  float t = large == 0.0f ? 0.0f : small / large;
  const bool upper = t > kTanPiOver8;
  const float offset = upper ? kPi / 4 : 0.0f;
  t = upper ? (t - 1.0f) / (t + 1.0f) : t;
  const float z = t * t;
  float angle = ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t + t) + offset;
  angle = steep ? kPi / 2 - angle : angle;
  angle = std::signbit(re) ? kPi - angle : angle;
  return std::copysign(angle, im);
}

}  // namespace plugkit
