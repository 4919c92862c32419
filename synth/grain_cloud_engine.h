#pragma once

#include <atomic>
#include <cstdint>

#include "synth/doubling_stage.h"
#include "synth/grain_voices.h"
#include "synth/relaxed_atomic.h"

struct SampleSlots;

// The generator's state in every new engine, so each instance plays the same
// sequence.
inline constexpr uint32_t kGrainSeed = 0x51EED3;

// Channel 2: up to 64 grains read from the loaded sample around a playhead
// that moves through it, started at random intervals, summed with a level
// that follows the number sounding, then through the doubling stage.
//
// The settings are relaxed atomics, written by the parameter mapping from the
// UI or the audio thread, between or during blocks, and read once per block
// (a single frame included) on the audio thread. The sample is read without
// a lock through `samples`: its active index, then that slot's length and
// data, anew for every chunk of a block.
class GrainCloudEngine {
 public:
  static constexpr int kGrainCount = GrainVoices::kCount;

  // A block is rendered in chunks of this many frames: no more than the
  // shortest doubling delay at usual rates, so that the doubling stage can
  // read all its taps of a chunk before it writes any.
  static constexpr int kChunkFrames = 64;

  // One stereo frame: raw* before `volume`, out* = raw* x volume.
  // Audio thread only; allocates nothing, locks nothing.
  void RenderFrame(double& outLeft, double& outRight, double& rawLeft, double& rawRight);
  // `frames` consecutive frames into the four arrays, the same as as many
  // RenderFrame calls with the same settings and sample, bit for bit at every
  // vector level, except that the settings are read once for the whole
  // block and the sample once per chunk. Audio thread only; allocates
  // nothing, locks nothing.
  void RenderBlock(double* outLeft, double* outRight, double* rawLeft, double* rawRight, int frames);

  // Starts one grain in the first free voice; when none is free it does
  // nothing, not even a draw.
  void SpawnGrain();

  // The settings as one frame or block reads them, each read once.
  struct Settings {
    double volume, density, densitySpread, durationMs, durationSpread, pitchHz, envShape, stereoSpread,
        jitter, doublingMix, doublingTimeMs, doublingFeedback;
  };
  Settings ReadSettings() const;

  // One xorshift32 draw, in [0, 1) with 24 bits.
  double NextUniform();

  double sampleRate = 44100.0;
  const SampleSlots* samples = nullptr;  // not owned
  RelaxedAtomic<double> volume = 1.0;  // 0..1
  RelaxedAtomic<double> density = 8.0;  // mean grain starts per second
  RelaxedAtomic<double> densitySpread = 0.5;  // 0..1
  RelaxedAtomic<double> durationMs = 120.0;
  RelaxedAtomic<double> durationSpread = 0.33;  // 0..1
  RelaxedAtomic<double> pitchHz = 440.0;  // 440 = the sample's own speed
  RelaxedAtomic<double> envShape = 0.5;  // 0..1, where the envelope peaks
  RelaxedAtomic<double> stereoSpread = 0.6;  // 0..1
  RelaxedAtomic<double> jitter = 0.35;  // 0..1, playhead to random start
  RelaxedAtomic<double> doublingMix = 0.0;  // 0..1
  RelaxedAtomic<double> doublingTimeMs = 20.0;  // left delay; the right one is 1.35 times it
  RelaxedAtomic<double> doublingFeedback = 0.0;  // 0..0.95
  GrainVoices grains;
  double playhead = 0.0;  // in file frames
  double spawnCountdown = 0.0;  // frames until the next start
  uint32_t rngState = kGrainSeed;
  DoublingStage doubling;
  // Grains started since the UI thread last exchanged it with 0.
  std::atomic<int32_t> grainCount{0};
  // Pan of the last grain started, -1..1; only a hint for the page, so
  // relaxed order.
  std::atomic<float> lastGrainPan{0.0f};

 private:
  // The active slot as one read sees it: its data and length, and the rate.
  struct SampleView {
    const float* data;
    int32_t length;
    double fileRate;
  };
  SampleView ReadSample() const;
  void SpawnGrain(const Settings& settings, const SampleView& sample);
  void RenderChunk(const Settings& settings, double* outLeft, double* outRight, double* rawLeft, double* rawRight,
                   int frames);

  // Working space of RenderChunk, meaningless between calls.
  struct Workspace {
    alignas(64) double dryLeft[kChunkFrames];
    alignas(64) double dryRight[kChunkFrames];
    int sounding[kChunkFrames];
  } workspace_;
};
