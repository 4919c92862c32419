#pragma once

#include <cstdint>
#include <limits>

#include "synth/blep_saw_oscillator.h"
#include "synth/ladder_filter.h"

// Channel 1: a four-note chord, each note a pair of saw voices detuned down
// (left) and up (right), plus a sub-octave voice on both sides; every note
// wobbles under one slow LFO. Each side runs through its own ladder filter,
// then tanh and the volume.
//
// The settings are plain fields, written between or during blocks and read
// once per frame on the audio thread.
class ChordEngine {
 public:
  static constexpr int kVoiceCount = 9;
  static constexpr int kSubVoice = 8;

  // One stereo frame. Audio thread only; allocates nothing.
  void RenderFrame(double& left, double& right);

  // Sets the engine's rate together with the rate of all nine voices.
  void SetSampleRate(double rate);

  double sampleRate = 44100.0;
  double volume = 1.0;  // 0..1
  double rootHz = 220.0;
  int32_t chordIndex = 0;  // row of kChordIntervals, 0..4
  double detune = 0.3;  // 0..1, where 1 is 20 cents each side
  double lfoRate = 0.1;  // Hz
  int32_t inversion = 0;  // 0..3
  double cutoffHz = 2000.0;
  double resonance = 0.3;  // 0..1
  double lfoPhase = 0.0;  // 0 <= lfoPhase < 1
  // 0-3 left voices of notes 0-3, 4-7 right voices, 8 the sub-octave.
  BlepSawOscillator voices[kVoiceCount];
  LadderFilter leftFilter;
  LadderFilter rightFilter;

 private:
  void RefreshSettingsCache();

  // NaN never equals a setting, so the first frame fills the cache.
  double cachedDetune_ = std::numeric_limits<double>::quiet_NaN();
  int32_t cachedChordIndex_ = -1;
  int32_t cachedInversion_ = -1;
  double detuneDown_ = 1.0;
  double detuneUp_ = 1.0;
  double noteRatio_[4] = {};
};
