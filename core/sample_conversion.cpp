/*
 * Copies samples one by one between two caller-owned arrays of different width, which must each
 * hold n elements.
 */
#include "core/sample_conversion.h"

#include <algorithm>

namespace plugkit {

void CopyFloatToDouble(double* dst, const float* src, int n) {
  if (n > 0) std::copy(src, src + n, dst);
}

void CopyDoubleToFloat(float* dst, const double* src, int n) {
  if (n > 0) std::transform(src, src + n, dst, [](double sample) { return static_cast<float>(sample); });
}

}  // namespace plugkit
