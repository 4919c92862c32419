// The standalone program's audio callback for one second of 48 kHz audio
// in device buffers of 512 frames (each rendered in eight sub-blocks of 64
// frames through PluginAPP and the shared audio step), against
// Orrinvale::RenderAudioBlock alone in blocks of 64 frames. "core_percent"
// is the share of one core that real-time playing takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/standalone_host.h"
#include "platform/fake/fake_audio_midi_devices.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_web_services.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"

namespace {

constexpr int kRate = 48000;
constexpr int kDeviceFrames = 512;
// Keep this a divisor of kRate: 48000 / 64 gives exactly 750 blocks, and BM_RenderAudioBlockAlone
// has no shorter last block.
constexpr int kSubBlockFrames = 64;

// Stores the value before the notification, so that a handler reading the parameter finds the new
// one.
void Set(Orrinvale& plugin, int paramIdx, double value) {
  plugin.GetParam(paramIdx)->Store(value);
  plugin.OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
}

// Both benchmarks build their plugin through this, so they compare the same settings. Members are
// destroyed in reverse order: host goes first, before services and the fakes it was built with.
struct Program {
  Program() {
    devices.audioDevices[platform::AudioApi::Alsa] = {{1, {"Speakers", 0, 2, false, true, {48000}}}};
    host = plugkit::StandaloneHost::Build(services, [](const plugkit::InstanceContext& context) {
      return std::make_unique<Orrinvale>(context);
    });
    host->Bootstrap();
    // Both fields are written before ApplyAudioSettings, so that it finds the benchmark's rate and
    // buffer size.
    host->currentSettings.sampleRate = kRate;
    host->currentSettings.bufferSize = kDeviceFrames;
    host->ApplyAudioSettings();
    Orrinvale& plugin = Synth();
    Set(plugin, kParamVolume, 100);
    Set(plugin, kParamCh2Volume, 100);
  }
  // The unchecked cast holds because the factory given to Build creates an Orrinvale.
  Orrinvale& Synth() { return static_cast<Orrinvale&>(*host->plugin); }

  platform::FakeAudioMidiDevices devices;
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  plugkit::StandaloneServices services{devices, messages, metrics, {}, {}};
  std::unique_ptr<plugkit::StandaloneHost> host;
};

// An iteration is one second of audio. The inverted rate is 100 * time / iterations: 10 iterations
// in 0.2 s give 2 percent.
void CountCorePercent(benchmark::State& state) {
  state.counters["core_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DeviceCallback(benchmark::State& state) {
  Program program;
  std::vector<double> output(2 * kDeviceFrames);
  for (auto _ : state) {
    // Every callback gets a full buffer, so the count rounds up: 94 calls, since 93 would cover
    // only 47616 frames.
    for (int done = 0; done < kRate; done += kDeviceFrames) {
      plugkit::StandaloneHost::StreamAudioCallback(output.data(), nullptr, kDeviceFrames, program.host.get());
    }
    benchmark::DoNotOptimize(output[0]);
  }
  CountCorePercent(state);
}
BENCHMARK(BM_DeviceCallback)->Unit(benchmark::kMillisecond);

void BM_RenderAudioBlockAlone(benchmark::State& state) {
  // The whole program is built here too, but the loop bypasses its callback and calls the plugin
  // directly.
  Program program;
  Orrinvale& plugin = program.Synth();
  std::vector<double> left(kSubBlockFrames);
  std::vector<double> right(kSubBlockFrames);
  double* outputs[2] = {left.data(), right.data()};
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += kSubBlockFrames) plugin.RenderAudioBlock(nullptr, outputs, kSubBlockFrames);
    benchmark::DoNotOptimize(left[0]);
  }
  CountCorePercent(state);
}
BENCHMARK(BM_RenderAudioBlockAlone)->Unit(benchmark::kMillisecond);

}  // namespace
