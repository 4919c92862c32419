/*
 * Multiplies samples in place by a linear ramp, one channel's run of n after another.
 */
#include "app/audio_fade.h"

namespace plugkit {

void ApplyFade(double* buffer, int channels, int n, bool fadeOut) {
  if (buffer == nullptr || channels <= 0 || n <= 0) return;
  for (int c = 0; c < channels; ++c) {
    double* channel = buffer + static_cast<long>(c) * n;
    for (int k = 0; k < n; ++k) {
      // With n = 4 a fade in gives 0, 0.25, 0.5, 0.75.
      const double gain = static_cast<double>(fadeOut ? n - 1 - k : k) / static_cast<double>(n);
      channel[k] *= gain;
    }
  }
}

}  // namespace plugkit
