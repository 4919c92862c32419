#include "synth/chord_engine.h"

#include <cmath>
#include <numbers>

#include "synth/chord_intervals.h"
#include "synth/vector_math.h"

void ChordEngine::SetSampleRate(double rate) {
  sampleRate = rate;
  for (BlepSawOscillator& voice : voices) voice.sampleRate = rate;
}

ChordEngine::Settings ChordEngine::ReadSettings() const {
  return Settings{volume, rootHz, detune, lfoRate, cutoffHz, resonance, chordIndex, inversion};
}

// The detune factors and the notes' pitch ratios change only with their
// settings; they are computed again, the same way, when one changes.
void ChordEngine::RefreshSettingsCache(const Settings& settings) {
  const double detune = settings.detune;
  const int32_t chordIndex = settings.chordIndex;
  const int32_t inversion = settings.inversion;
  if (detune != cachedDetune_) {
    cachedDetune_ = detune;
    const double cents = detune * 20.0;
    detuneDown_ = std::exp2(-cents / 1200.0);
    detuneUp_ = std::exp2(cents / 1200.0);
  }
  if (chordIndex != cachedChordIndex_ || inversion != cachedInversion_) {
    cachedChordIndex_ = chordIndex;
    cachedInversion_ = inversion;
    for (int i = 0; i < kChordToneCount; ++i) {
      const int n = inversion + i;
      const int tone = n % 4;
      const int octave = n / 4;
      const int halfSteps = kChordIntervals[chordIndex][tone] + 12 * octave;
      noteRatio_[i] = std::exp2(halfSteps / 12.0);
    }
  }
}

void ChordEngine::RenderFrame(double& left, double& right) {
  const Settings settings = ReadSettings();
  const double rootHz = settings.rootHz;
  lfoPhase = lfoPhase + settings.lfoRate / sampleRate;
  if (lfoPhase >= 1.0) lfoPhase -= 1.0;
  RefreshSettingsCache(settings);

  // Each note's wobble is 0.19 of a cycle later than the previous note's and
  // bends it by up to 15 cents.
  double wobble[kChordToneCount];
  for (int i = 0; i < kChordToneCount; ++i) wobble[i] = 2.0 * std::numbers::pi * (0.19 * i + lfoPhase);
  VectorSin(wobble, wobble, kChordToneCount);
  double bend[kChordToneCount];
  for (int i = 0; i < kChordToneCount; ++i) bend[i] = 15.0 * wobble[i] / 1200.0;
  VectorExp2(bend, bend, kChordToneCount);

  double sumLeft = 0.0;
  double sumRight = 0.0;
  for (int i = 0; i < kChordToneCount; ++i) {
    const double f = bend[i] * (noteRatio_[i] * rootHz);
    sumLeft += voices[i].NextSample(f * detuneDown_);
    sumRight += voices[4 + i].NextSample(f * detuneUp_);
  }
  const double sub = voices[kSubVoice].NextSample(0.5 * rootHz) * 0.6;

  const LadderFilter::Tuning tuning = LadderFilter::Tuning::For(settings.cutoffHz, settings.resonance, sampleRate);
  double sides[2] = {leftFilter.FeedbackInput(sumLeft * 0.25 + sub, tuning),
                     rightFilter.FeedbackInput(sumRight * 0.25 + sub, tuning)};
  VectorTanh(sides, sides, 2);
  sides[0] = leftFilter.RunStages(sides[0], tuning);
  sides[1] = rightFilter.RunStages(sides[1], tuning);
  VectorTanh(sides, sides, 2);
  left = sides[0] * settings.volume;
  right = sides[1] * settings.volume;
}
