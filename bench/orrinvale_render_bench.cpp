// Cost of Orrinvale::RenderAudioBlock for one second of 48 kHz audio in
// blocks of 512 frames, reported as "core_percent": the share of one core
// that real-time rendering takes. Two settings: the defaults with both
// volumes up and a sample loaded, and the heaviest the parameters allow
// (64 grains sounding, doubling and feedback on). Argument "level": 0 scalar,
// 1 AVX2, 2 AVX-512 vector math (the program itself runs the best one the
// processor has).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/iparam.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "synth/vector_math.h"
#include "tests/support/audio_fixtures.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kFramesPerSecond = 48000;
constexpr int kBlockFrames = 512;

void Set(Orrinvale& plugin, int paramIdx, double value) {
  plugin.GetParam(paramIdx)->Store(value);
  plugin.OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
}

// Two seconds of a noisy chord, so that grains read varied data.
testsupport::Bytes SampleWav() {
  std::vector<int16_t> samples(2 * kFramesPerSecond);
  uint32_t seed = 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / kRate;
    const double tone = std::sin(2.0 * M_PI * 220.0 * t) + 0.5 * std::sin(2.0 * M_PI * 330.0 * t);
    samples[i] = static_cast<int16_t>(8000.0 * tone + static_cast<int32_t>(seed >> 20) - 2048);
  }
  return testsupport::MakeWav16(samples, 1, static_cast<uint32_t>(kRate));
}

std::unique_ptr<Orrinvale> MakePlugin() {
  auto plugin = std::make_unique<Orrinvale>(plugkit::InstanceContext{});
  plugin->sampleRate = kRate;
  plugin->ResetAudioState();
  plugin->AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  const testsupport::Bytes wav = SampleWav();
  plugin->sampleSlots.LoadFromMemory(wav.data(), wav.size());
  Set(*plugin, kParamVolume, 100);
  Set(*plugin, kParamCh2Volume, 100);
  return plugin;
}

void RenderOneSecond(Orrinvale& plugin) {
  double** outputs = plugin.OutputPointers();
  for (int done = 0; done < kFramesPerSecond; done += kBlockFrames) {
    plugin.RenderAudioBlock(nullptr, outputs, std::min(kBlockFrames, kFramesPerSecond - done));
  }
  benchmark::DoNotOptimize(outputs[0][0]);
}

bool SelectLevel(benchmark::State& state) {
  if (UseVectorMathLevel(static_cast<VectorMathLevel>(state.range(0)))) return true;
  state.SkipWithError("vector level not supported by this processor");
  return false;
}

void Measure(benchmark::State& state, Orrinvale& plugin) {
  for (auto _ : state) RenderOneSecond(plugin);
  UseVectorMathLevel(BestVectorMathLevel());
  // Each iteration is one second of audio, so time per iteration in
  // hundredths of a second is the percentage of one core.
  state.counters["core_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["grains_sounding"] = plugin.grainEngine.grains.Sounding();
}

void BM_RenderDefaults(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  auto plugin = MakePlugin();
  RenderOneSecond(*plugin);
  Measure(state, *plugin);
}
BENCHMARK(BM_RenderDefaults)->ArgName("level")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_RenderWorstCase(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  auto plugin = MakePlugin();
  Set(*plugin, kParamCh2Density, 120);
  Set(*plugin, kParamCh2DensitySpread, 0);
  Set(*plugin, kParamCh2Duration, 800);
  Set(*plugin, kParamCh2DurationSpread, 0);
  Set(*plugin, kParamCh2Doubling, 100);
  Set(*plugin, kParamCh2DblFeedback, 95);
  // Long enough for the cloud to fill its 64 voices; from then on a voice
  // that ends is taken again within 400 frames (one start per 1/120 s).
  for (int second = 0; second < 2; ++second) RenderOneSecond(*plugin);
  if (plugin->grainEngine.grains.Sounding() < GrainCloudEngine::kGrainCount - 4) {
    state.SkipWithError("the grain cloud did not fill its voices");
    UseVectorMathLevel(BestVectorMathLevel());
    return;
  }
  Measure(state, *plugin);
}
BENCHMARK(BM_RenderWorstCase)->ArgName("level")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
