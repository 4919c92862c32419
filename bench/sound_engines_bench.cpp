// Cost of the two sound engines at 48 kHz, rendered in blocks of 512 frames,
// in the settings a new instance plays with both volumes up and in the
// heaviest setting the parameters allow (64 grains sounding, doubling and
// feedback on). Counters: "per_frame", the time of one stereo frame, and
// "vs_plain", the engines' time over that of the plain scalar transcription
// of the same formulas (tests/synth/plain_engines.h), both timed by turns in
// the same run (median of the turns). Run pinned, with repetitions, and read
// the medians:
//   taskset -c 2 bench/sound_engines_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "synth/chord_engine.h"
#include "synth/grain_cloud_engine.h"
#include "synth/sample_slots.h"
#include "synth/vector_math.h"
#include "tests/synth/plain_engines.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlockFrames = 512;

std::vector<float> OneSecondOfNoise() {
  std::vector<float> noise(48000);
  uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return noise;
}

// The parameter table's defaults as the parameter mapping stores them, with
// both volumes up; the worst case adds the densest cloud of the longest
// grains and full doubling with the most feedback.
template <typename Grains>
void GrainSettings(Grains& grains, bool worstCase) {
  grains.sampleRate = kRate;
  grains.volume = 1.0;
  grains.density = worstCase ? 120.0 : 8.0;
  grains.densitySpread = 0.5;
  grains.durationMs = worstCase ? 800.0 : 120.0;
  grains.durationSpread = 0.33;
  grains.pitchHz = 440.0;
  grains.envShape = 0.5;
  grains.stereoSpread = 0.6;
  grains.jitter = 0.35;
  grains.doublingMix = worstCase ? 1.0 : 0.0;
  grains.doublingTimeMs = worstCase ? 150.0 : 20.0;
  grains.doublingFeedback = worstCase ? 0.95 : 0.0;
}

enum class Parts { kChord, kGrains, kBoth };

struct Engines {
  explicit Engines(bool worstCase) : grains(std::make_unique<GrainCloudEngine>()) {
    slots.data[0] = OneSecondOfNoise();
    slots.length[0] = static_cast<int32_t>(slots.data[0].size());
    slots.fileSampleRate = kRate;
    slots.activeIndex.store(0, std::memory_order_release);
    chord.SetSampleRate(kRate);
    chord.volume = 1.0;
    chord.rootHz = 110.0;
    chord.detune = 0.3;
    chord.lfoRate = std::pow(50.0, 0.3) * 0.02;
    chord.cutoffHz = 2000.0;
    chord.resonance = 0.3;
    GrainSettings(*grains, worstCase);
    grains->samples = &slots;
  }

  void Render(Parts parts) {
    if (parts != Parts::kGrains) chord.RenderBlock(out[0], out[1], kBlockFrames);
    if (parts != Parts::kChord) grains->RenderBlock(out[2], out[3], out[4], out[5], kBlockFrames);
    benchmark::DoNotOptimize(out);
  }

  SampleSlots slots;
  ChordEngine chord;
  std::unique_ptr<GrainCloudEngine> grains;
  double out[6][kBlockFrames];
};

struct PlainEngines {
  explicit PlainEngines(bool worstCase) : sample(OneSecondOfNoise()), grains(std::make_unique<plain::GrainCloud>()) {
    GrainSettings(*grains, worstCase);
    grains->sample = &sample;
    grains->fileRate = kRate;
  }

  void Render(Parts parts) {
    double out[6];
    for (int i = 0; i < kBlockFrames; ++i) {
      if (parts != Parts::kGrains) chord.Frame(out[0], out[1]);
      if (parts != Parts::kChord) grains->Frame(out[2], out[3], out[4], out[5], out[0], out[1]);
      benchmark::DoNotOptimize(out);
    }
  }

  std::vector<float> sample;
  plain::Chord chord;
  std::unique_ptr<plain::GrainCloud> grains;
};

// A second of warm-up brings the cloud and the delay lines to their steady
// state (all 64 voices busy in the worst case).
template <typename E>
void WarmUp(E& engines, Parts parts) {
  for (int i = 0; i < 48000 / kBlockFrames; ++i) engines.Render(parts);
}

double MedianRatio(Engines& engines, PlainEngines& plainEngines, Parts parts) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (int turn = 0; turn < 15; ++turn) {
    const auto t0 = Clock::now();
    engines.Render(parts);
    const auto t1 = Clock::now();
    plainEngines.Render(parts);
    const auto t2 = Clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return ratios[ratios.size() / 2];
}

// Argument "level": 0 scalar, 1 AVX2, 2 AVX-512 vector math (the program
// itself runs the best one the processor has).
bool SelectLevel(benchmark::State& state, int argument) {
  const auto level = static_cast<VectorMathLevel>(state.range(argument));
  if (UseVectorMathLevel(level)) return true;
  state.SkipWithError("vector level not supported by this processor");
  return false;
}

void Measure(benchmark::State& state, Parts parts, bool worstCase) {
  Engines engines(worstCase);
  PlainEngines plainEngines(worstCase);
  WarmUp(engines, parts);
  WarmUp(plainEngines, parts);
  for (auto _ : state) engines.Render(parts);
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["vs_plain"] = MedianRatio(engines, plainEngines, parts);
  state.counters["grains"] = engines.grains->grains.Sounding();
  UseVectorMathLevel(BestVectorMathLevel());
}

void BM_ChordEngine(benchmark::State& state) {
  if (SelectLevel(state, 0)) Measure(state, Parts::kChord, false);
}

void BM_GrainCloud(benchmark::State& state) {
  if (SelectLevel(state, 1)) Measure(state, Parts::kGrains, state.range(0) != 0);
}

void BM_BothEngines(benchmark::State& state) {
  if (SelectLevel(state, 1)) Measure(state, Parts::kBoth, state.range(0) != 0);
}

// The plain transcription alone, for its ns per frame.
void BM_PlainBothEngines(benchmark::State& state) {
  PlainEngines plainEngines(state.range(0) != 0);
  WarmUp(plainEngines, Parts::kBoth);
  for (auto _ : state) plainEngines.Render(Parts::kBoth);
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ChordEngine)->ArgName("level")->DenseRange(0, 2);
BENCHMARK(BM_GrainCloud)->ArgNames({"worst", "level"})->ArgsProduct({{0, 1}, {0, 1, 2}});
BENCHMARK(BM_BothEngines)->ArgNames({"worst", "level"})->ArgsProduct({{0, 1}, {0, 1, 2}});
BENCHMARK(BM_PlainBothEngines)->ArgName("worst")->DenseRange(0, 1);

}  // namespace
