// The CLAP wrapper's own cost: one second of 48 kHz audio through
// clap_plugin.process (32-bit host buffers, a transport and the event lists
// of every block) against Orrinvale::RenderAudioBlock alone, in the same
// run and with the same settings; and how long a host waits from dlopen of
// Orrinvale.clap to an activated instance.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "clap/entry.h"
#include "clap/plugin-factory.h"
#include "core/iparam.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kFramesPerSecond = 48000;
constexpr int kBlockFrames = 512;

// A host that offers nothing beyond the clap_host record.
clap_host QuietHost() {
  clap_host host{};
  host.clap_version = CLAP_VERSION;
  host.name = "bench";
  host.vendor = "";
  host.url = "";
  host.version = "1.0.0";
  host.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
  host.request_restart = [](const clap_host*) {};
  host.request_process = [](const clap_host*) {};
  host.request_callback = [](const clap_host*) {};
  return host;
}

const clap_host kHost = QuietHost();

// An instance the way the factory makes one, activated for 48 kHz.
std::unique_ptr<Orrinvale> MakeActive() {
  plugkit::InstanceContext context;
  context.clapHost = &kHost;
  auto plugin = std::make_unique<Orrinvale>(context);
  const clap_plugin* record = plugin->ClapPlugin();
  record->init(record);
  record->activate(record, kRate, 1, kBlockFrames);
  for (int paramIdx : {kParamVolume, kParamCh2Volume}) {
    plugin->GetParam(paramIdx)->Store(100);
    plugin->OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
  }
  return plugin;
}

struct HostBlock {
  std::vector<float> left = std::vector<float>(kBlockFrames);
  std::vector<float> right = std::vector<float>(kBlockFrames);
  float* channels[2] = {left.data(), right.data()};
  clap_audio_buffer output{channels, nullptr, 2, 0, 0};
  clap_event_transport transport{};
  clap_input_events in{nullptr, [](const clap_input_events*) -> std::uint32_t { return 0; },
                       [](const clap_input_events*, std::uint32_t) -> const clap_event_header* { return nullptr; }};
  clap_output_events out{nullptr, [](const clap_output_events*, const clap_event_header*) { return true; }};
  clap_process process{};

  HostBlock() {
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120;
    process.transport = &transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
  }
};

void CorePercent(benchmark::State& state) {
  // One iteration is one second of audio: time per iteration in hundredths
  // of a second is the share of one core.
  state.counters["core_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessThroughTheWrapper(benchmark::State& state) {
  auto plugin = MakeActive();
  const clap_plugin* record = plugin->ClapPlugin();
  record->start_processing(record);
  HostBlock block;
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerSecond; done += kBlockFrames) {
      block.process.frames_count = static_cast<std::uint32_t>(std::min(kBlockFrames, kFramesPerSecond - done));
      benchmark::DoNotOptimize(record->process(record, &block.process));
    }
    benchmark::DoNotOptimize(block.left[0]);
  }
  CorePercent(state);
  record->stop_processing(record);
}
BENCHMARK(BM_ProcessThroughTheWrapper)->Unit(benchmark::kMillisecond);

void BM_RenderAudioBlockAlone(benchmark::State& state) {
  auto plugin = MakeActive();
  double** outputs = plugin->OutputPointers();
  for (plugkit::ChannelSlot& slot : plugin->outputChannels) *slot.bufferRef = slot.workBuffer.data();
  for (auto _ : state) {
    for (int done = 0; done < kFramesPerSecond; done += kBlockFrames) {
      plugin->RenderAudioBlock(nullptr, outputs, std::min(kBlockFrames, kFramesPerSecond - done));
    }
    benchmark::DoNotOptimize(outputs[0][0]);
  }
  CorePercent(state);
}
BENCHMARK(BM_RenderAudioBlockAlone)->Unit(benchmark::kMillisecond);

// dlopen, clap_entry.init, create, init and activate; the teardown is not
// timed. After the first round the loader may keep the file mapped.
void BM_LoadCreateInitActivate(benchmark::State& state) {
  for (auto _ : state) {
    void* module = dlopen(ORRINVALE_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      state.SkipWithError(dlerror());
      return;
    }
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(module, "clap_entry"));
    entry->init(ORRINVALE_CLAP_PATH);
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* plugin = factory->create_plugin(factory, &kHost, "com.BRACKENFELL.Orrinvale");
    plugin->init(plugin);
    plugin->activate(plugin, kRate, 1, kBlockFrames);
    state.PauseTiming();
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(module);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadCreateInitActivate)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
