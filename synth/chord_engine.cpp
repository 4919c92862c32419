#include "synth/chord_engine.h"

#include <algorithm>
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

void ChordEngine::RenderFrame(double& left, double& right) { RenderBlock(&left, &right, 1); }

void ChordEngine::RenderBlock(double* left, double* right, int frames) {
  const Settings settings = ReadSettings();
  RefreshSettingsCache(settings);
  for (int done = 0; done < frames; done += kChunkFrames) {
    RenderChunk(settings, left + done, right + done, std::min(kChunkFrames, frames - done));
  }
}

// Only the filters depend on the frame before; the LFO, the wobble and the
// voices depend on no sound, so their costly functions run once per chunk
// over all its frames, and so does the output tanh.
void ChordEngine::RenderChunk(const Settings& settings, double* left, double* right, int frames) {
  double* bend = workspace_.bend;
  double* filtered = workspace_.filtered;
  const int n = frames;

  // Each note's wobble is 0.19 of a cycle later than the previous note's and
  // bends it by up to 15 cents.
  const double lfoStep = settings.lfoRate / sampleRate;
  for (int f = 0; f < n; ++f) {
    lfoPhase = lfoPhase + lfoStep;
    if (lfoPhase >= 1.0) lfoPhase -= 1.0;
    for (int i = 0; i < kChordToneCount; ++i) bend[i * n + f] = 2.0 * std::numbers::pi * (0.19 * i + lfoPhase);
  }
  VectorSin(bend, bend, kChordToneCount * n);
  for (int k = 0; k < kChordToneCount * n; ++k) bend[k] = 15.0 * bend[k] / 1200.0;
  VectorExp2(bend, bend, kChordToneCount * n);

  double noteHz[kChordToneCount];
  for (int i = 0; i < kChordToneCount; ++i) noteHz[i] = noteRatio_[i] * settings.rootHz;
  const double subHz = 0.5 * settings.rootHz;
  const LadderFilter::Tuning tuning = LadderFilter::Tuning::For(settings.cutoffHz, settings.resonance, sampleRate);

  for (int f = 0; f < n; ++f) {
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int i = 0; i < kChordToneCount; ++i) {
      const double hz = bend[i * n + f] * noteHz[i];
      sumLeft += voices[i].Step(hz * detuneDown_);
      sumRight += voices[4 + i].Step(hz * detuneUp_);
    }
    const double sub = voices[kSubVoice].Step(subHz) * 0.6;
    double sides[2] = {leftFilter.FeedbackInput(sumLeft * 0.25 + sub, tuning),
                       rightFilter.FeedbackInput(sumRight * 0.25 + sub, tuning)};
    VectorTanh(sides, sides, 2);
    filtered[f] = leftFilter.RunStages(sides[0], tuning);
    filtered[n + f] = rightFilter.RunStages(sides[1], tuning);
  }

  VectorTanh(filtered, filtered, 2 * n);
  for (int f = 0; f < n; ++f) {
    left[f] = filtered[f] * settings.volume;
    right[f] = filtered[n + f] * settings.volume;
  }
}
