#include <algorithm>
#include <cmath>

#include "synth/denormal_guard.h"
#include "synth/orrinvale.h"
#include "synth/vector_math.h"

namespace {

constexpr double kMasterGlideSeconds = 0.008;

}  // namespace

// The engines render a chunk each, then the master gain glides and the sum
// of both channels saturates for the whole chunk at once. The settings and
// `mute` are read once per chunk.
void Orrinvale::RenderAudioBlock(double** /*inputs*/, double** outputs, int nFrames) {
  const DenormalGuard denormalGuard;
  const SampleSlots::AudioBlock readingSamples(sampleSlots);
  const auto nOut = std::count_if(outputChannels.begin(), outputChannels.end(),
                                  [](const plugkit::ChannelSlot& slot) { return slot.isConnected; });
  // One-pole glide with an 8 ms time constant; without a usable rate the
  // gain jumps to its target.
  const double coefficient = sampleRate > 0.0 ? 1.0 - std::exp(-1.0 / (sampleRate * kMasterGlideSeconds)) : 1.0;
  const double target = mute ? 0.0 : 1.0;
  const int nFeed = std::clamp(nFrames, 0, kMonoFeedFrames);
  RenderBuffers& b = renderBuffers_;
  double gain = masterGain;
  for (int done = 0; done < nFrames; done += kRenderChunkFrames) {
    const int n = std::min(kRenderChunkFrames, nFrames - done);
    chordEngine.RenderBlock(b.chordLeft, b.chordRight, n);
    grainEngine.RenderBlock(b.grainLeft, b.grainRight, b.rawGrainLeft, b.rawGrainRight, n);
    for (int i = 0; i < n; ++i) {
      gain = gain + (target - gain) * coefficient;
      b.gain[i] = gain;
      b.grainLeft[i] = b.grainLeft[i] + b.chordLeft[i];
      b.grainRight[i] = b.grainRight[i] + b.chordRight[i];
    }
    VectorTanh(b.grainLeft, b.grainLeft, n);
    VectorTanh(b.grainRight, b.grainRight, n);
    for (int i = 0; i < n; ++i) {
      const int frame = done + i;
      const double left = b.grainLeft[i] * b.gain[i];
      const double right = b.grainRight[i] * b.gain[i];
      if (nOut >= 1) outputs[0][frame] = left;
      if (nOut >= 2) outputs[1][frame] = right;
      if (frame < nFeed) monoFeed[frame] = (right + left) * 0.5;
      scopeRings.Write(b.rawGrainLeft[i] * b.gain[i], b.rawGrainRight[i] * b.gain[i]);
    }
  }
  masterGain = gain;
  spectrumSender.FeedSamples(monoFeed, nFeed);
}

void Orrinvale::ResetAudioState() {
  // A rate that is not a positive finite number would make the engines'
  // steps and delays non-finite: they keep their previous rate instead.
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return;
  chordEngine.SetSampleRate(sampleRate);
  grainEngine.sampleRate = sampleRate;
}
