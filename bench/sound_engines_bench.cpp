// Cost of one stereo frame of each sound engine at 48 kHz, in the settings a
// new instance plays with both volumes up and in the heaviest setting the
// parameters allow (64 grains sounding, doubling and feedback on).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/sample_slots.h"
#include "synth/vector_math.h"

namespace {

constexpr double kRate = 48000.0;

void LoadOneSecondOfNoise(SampleSlots& slots) {
  std::vector<float> noise(48000);
  uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  slots.length[0] = static_cast<int32_t>(noise.size());
  slots.data[0] = std::move(noise);
  slots.fileSampleRate = kRate;
  slots.activeIndex.store(0, std::memory_order_release);
}

// The parameter table's defaults as the parameter mapping stores them.
void ChordDefaults(ChordEngine& chord) {
  chord.SetSampleRate(kRate);
  chord.volume = 1.0;
  chord.rootHz = 110.0;
  chord.chordIndex = 0;
  chord.detune = 0.3;
  chord.lfoRate = std::pow(50.0, 0.3) * 0.02;
  chord.inversion = 0;
  chord.cutoffHz = 2000.0;
  chord.resonance = 0.3;
}

void GrainDefaults(GrainCloudEngine& grains) {
  grains.sampleRate = kRate;
  grains.volume = 1.0;
  grains.density = 8.0;
  grains.densitySpread = 0.5;
  grains.durationMs = 120.0;
  grains.durationSpread = 0.33;
  grains.pitchHz = 440.0;
  grains.envShape = 0.5;
  grains.stereoSpread = 0.6;
  grains.jitter = 0.35;
  grains.doublingMix = 0.0;
  grains.doublingTimeMs = 20.0;
  grains.doublingFeedback = 0.0;
}

void GrainWorstCase(GrainCloudEngine& grains) {
  GrainDefaults(grains);
  grains.density = 120.0;
  grains.durationMs = 800.0;
  grains.doublingMix = 1.0;
  grains.doublingTimeMs = 150.0;
  grains.doublingFeedback = 0.95;
}

struct Engines {
  Engines(bool worstCase) : grains(std::make_unique<GrainCloudEngine>()) {
    LoadOneSecondOfNoise(slots);
    ChordDefaults(chord);
    if (worstCase) {
      GrainWorstCase(*grains);
    } else {
      GrainDefaults(*grains);
    }
    grains->samples = &slots;
    // A second of warm-up: the cloud and the delay lines reach their steady
    // state (all 64 voices busy in the worst case).
    for (int i = 0; i < 48000; ++i) {
      RenderChord();
      RenderGrains();
    }
  }

  void RenderChord() {
    double left = 0.0, right = 0.0;
    chord.RenderFrame(left, right);
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
  }

  void RenderGrains() {
    double out[4];
    grains->RenderFrame(out[0], out[1], out[2], out[3]);
    benchmark::DoNotOptimize(out);
  }

  int Sounding() const { return grains->grains.Sounding(); }

  SampleSlots slots;
  ChordEngine chord;
  std::unique_ptr<GrainCloudEngine> grains;
};

// Argument "level": 0 scalar, 1 AVX2, 2 AVX-512 vector math (the program
// itself runs the best one the processor has).
bool SelectLevel(benchmark::State& state, int argument) {
  const auto level = static_cast<VectorMathLevel>(state.range(argument));
  if (UseVectorMathLevel(level)) return true;
  state.SkipWithError("vector level not supported by this processor");
  return false;
}

void BM_ChordEngineFrame(benchmark::State& state) {
  if (!SelectLevel(state, 0)) return;
  Engines engines(false);
  for (auto _ : state) engines.RenderChord();
  UseVectorMathLevel(BestVectorMathLevel());
}

void BM_GrainCloudFrame(benchmark::State& state) {
  if (!SelectLevel(state, 1)) return;
  Engines engines(state.range(0) != 0);
  for (auto _ : state) engines.RenderGrains();
  state.counters["grains"] = engines.Sounding();
  UseVectorMathLevel(BestVectorMathLevel());
}

void BM_BothEnginesFrame(benchmark::State& state) {
  if (!SelectLevel(state, 1)) return;
  Engines engines(state.range(0) != 0);
  for (auto _ : state) {
    engines.RenderChord();
    engines.RenderGrains();
  }
  state.counters["grains"] = engines.Sounding();
  UseVectorMathLevel(BestVectorMathLevel());
}

BENCHMARK(BM_ChordEngineFrame)->ArgName("level")->DenseRange(0, 2);
BENCHMARK(BM_GrainCloudFrame)->ArgNames({"worst", "level"})->ArgsProduct({{0, 1}, {0, 1, 2}});
BENCHMARK(BM_BothEnginesFrame)->ArgNames({"worst", "level"})->ArgsProduct({{0, 1}, {0, 1, 2}});

}  // namespace
