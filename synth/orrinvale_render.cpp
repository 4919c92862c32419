#include <algorithm>
#include <cmath>

#include "synth/denormal_guard.h"
#include "synth/orrinvale.h"

namespace {

constexpr double kMasterGlideSeconds = 0.008;

}  // namespace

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
  double gain = masterGain;
  for (int i = 0; i < nFrames; ++i) {
    double chordLeft = 0.0;
    double chordRight = 0.0;
    chordEngine.RenderFrame(chordLeft, chordRight);
    double grainLeft = 0.0;
    double grainRight = 0.0;
    double rawGrainLeft = 0.0;
    double rawGrainRight = 0.0;
    grainEngine.RenderFrame(grainLeft, grainRight, rawGrainLeft, rawGrainRight);
    gain = gain + (target - gain) * coefficient;
    const double left = std::tanh(grainLeft + chordLeft) * gain;
    const double right = std::tanh(grainRight + chordRight) * gain;
    if (nOut >= 1) outputs[0][i] = left;
    if (nOut >= 2) outputs[1][i] = right;
    if (i < nFeed) monoFeed[i] = (right + left) * 0.5;
    scopeRings.Write(rawGrainLeft * gain, rawGrainRight * gain);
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
