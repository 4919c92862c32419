/*
 * Averages interleaved channels frame by frame, ChannelMean turning each sum into a finite sample.
 */
#include "synth/mix_down_to_mono.h"

#include <cmath>

void MixDownToMono(const float* interleaved, uint64_t frameCount, uint32_t channels,
                   std::vector<float>& out) {
  out.resize(frameCount);
  for (uint64_t i = 0; i < frameCount; ++i) {
    const float* frame = interleaved + i * channels;
    double sum = 0.0;
    for (uint32_t c = 0; c < channels; ++c) sum += frame[c];
    out[i] = ChannelMean(sum, channels);
  }
}

float ChannelMean(double sum, uint32_t channels) {
  const float mean = static_cast<float>(sum / channels);
  // Zero channels divide 0.0 by 0, a NaN, so they give silence too.
  return std::isfinite(mean) ? mean : 0.0f;
}
