#pragma once

#include <cstdint>
#include <limits>

#include "synth/blep_saw_oscillator.h"
#include "synth/ladder_filter.h"
#include "synth/relaxed_atomic.h"

// Channel 1: a four-note chord, each note a pair of saw voices detuned down
// (left) and up (right), plus a sub-octave voice on both sides; every note
// wobbles under one slow LFO. Each side runs through its own ladder filter,
// then tanh and the volume.
//
// The settings are relaxed atomics: the parameter mapping writes them from
// the UI or the audio thread, between or during blocks, and each block (a
// single frame included) reads each once on the audio thread.
class ChordEngine {
 public:
  static constexpr int kVoiceCount = 9;
  static constexpr int kSubVoice = 8;
  // A block is rendered in chunks of this many frames: the wobble sines of
  // all frames of a chunk first, then the rest frame by frame.
  static constexpr int kChunkFrames = 64;

  // One stereo frame. Audio thread only; allocates nothing.
  void RenderFrame(double& left, double& right);
  // `frames` consecutive frames into left[0..frames) and right[0..frames),
  // the same as as many RenderFrame calls with the same settings (bit for
  // bit at the scalar vector level), except that the settings are read once
  // for the whole block. Audio thread only; allocates nothing.
  void RenderBlock(double* left, double* right, int frames);

  // Sets the engine's rate together with the rate of all nine voices.
  void SetSampleRate(double rate);

  // The settings as one frame or block reads them, each read once.
  struct Settings {
    double volume, rootHz, detune, lfoRate, cutoffHz, resonance;
    int32_t chordIndex, inversion;
  };
  Settings ReadSettings() const;

  double sampleRate = 44100.0;
  RelaxedAtomic<double> volume = 1.0;  // 0..1
  RelaxedAtomic<double> rootHz = 220.0;
  RelaxedAtomic<int32_t> chordIndex = 0;  // row of kChordIntervals, 0..4
  RelaxedAtomic<double> detune = 0.3;  // 0..1, where 1 is 20 cents each side
  RelaxedAtomic<double> lfoRate = 0.1;  // Hz
  RelaxedAtomic<int32_t> inversion = 0;  // 0..3
  RelaxedAtomic<double> cutoffHz = 2000.0;
  RelaxedAtomic<double> resonance = 0.3;  // 0..1
  double lfoPhase = 0.0;  // 0 <= lfoPhase < 1
  // 0-3 left voices of notes 0-3, 4-7 right voices, 8 the sub-octave.
  BlepSawOscillator voices[kVoiceCount];
  LadderFilter leftFilter;
  LadderFilter rightFilter;

 private:
  void RefreshSettingsCache(const Settings& settings);
  void RenderChunk(const Settings& settings, double* left, double* right, int frames);

  // NaN never equals a setting, so the first frame fills the cache.
  double cachedDetune_ = std::numeric_limits<double>::quiet_NaN();
  int32_t cachedChordIndex_ = -1;
  int32_t cachedInversion_ = -1;
  double detuneDown_ = 1.0;
  double detuneUp_ = 1.0;
  double noteRatio_[4] = {};

  // Working space of RenderChunk, meaningless between calls.
  struct Workspace {
    alignas(64) double wobble[4 * kChunkFrames];  // frame-major: the four notes of each frame in turn
  } workspace_;
};
