// The VST3 wrapper's cost: one second of 48 kHz audio in blocks of 512
// frames through IAudioProcessor::process (host buffers of 32 and 64 bits,
// a parameter change and a note every block) against
// Orrinvale::RenderAudioBlock alone, alternating in the same run; and the
// time a host takes to load the bundle and bring an instance to active.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/support/audio_fixtures.h"
#include "tests/vst3/vst3_host_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int kFramesPerSecond = 48000;
constexpr int kBlockFrames = 512;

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

// An instance as a host has it running: set up, active, both channels up,
// a sample loaded.
Steinberg::IPtr<Orrinvale> RunningInstance(Steinberg::int32 sampleSize) {
  Steinberg::IPtr<Orrinvale> plugin = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
  plugin->initialize(nullptr);
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, kBlockFrames, kRate};
  plugin->setupProcessing(setup);
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
  plugin->setActive(true);
  plugin->setProcessing(true);
  const testsupport::Bytes wav = SampleWav();
  plugin->sampleSlots.LoadFromMemory(wav.data(), wav.size());
  for (int param : {kParamVolume, kParamCh2Volume}) {
    plugin->GetParam(param)->Store(100.0);
    plugin->OnParamChange(param, plugkit::ChangeOrigin::UI, 0);
  }
  return plugin;
}

// A host's buffers and per-block input for one instance.
struct HostSide {
  explicit HostSide(bool is64) : samples32(2, std::vector<float>(kBlockFrames)), samples64(2, std::vector<double>(kBlockFrames)) {
    for (int c = 0; c < 2; ++c) {
      pointers32[c] = samples32[c].data();
      pointers64[c] = samples64[c].data();
    }
    bus.numChannels = 2;
    if (is64) {
      bus.channelBuffers64 = pointers64;
    } else {
      bus.channelBuffers32 = pointers32;
    }
    data.symbolicSampleSize = is64 ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
  }

  void OneSecond(Orrinvale& plugin) {
    for (int done = 0, block = 0; done < kFramesPerSecond; done += kBlockFrames, ++block) {
      changes.clearQueue();
      events.clear();
      Steinberg::int32 index = 0;
      changes.addParameterData(kParamDetune, index)->addPoint(0, 0.3 + 0.001 * (block % 100), index);
      Steinberg::Vst::Event note{};
      note.type = Steinberg::Vst::Event::kNoteOnEvent;
      note.noteOn = {0, static_cast<Steinberg::int16>(36 + block % 48), 0.0f, 0.7f, 0, -1};
      events.addEvent(note);
      data.numSamples = std::min(kBlockFrames, kFramesPerSecond - done);
      plugin.process(data);
      plugkit::MidiMessage drained;
      while (plugin.midiRingToView.Pop(drained)) {
      }
    }
    benchmark::DoNotOptimize(samples32[0][0]);
    benchmark::DoNotOptimize(samples64[0][0]);
  }

  std::vector<std::vector<float>> samples32;
  std::vector<std::vector<double>> samples64;
  float* pointers32[2];
  double* pointers64[2];
  Steinberg::Vst::AudioBusBuffers bus{};
  Steinberg::Vst::ParameterChanges changes{4};
  Steinberg::Vst::EventList events{4};
  Steinberg::Vst::ProcessData data{};
};

// RenderAudioBlock into the instance's own work buffers, as the audio step
// hands them over when a host gives no buffers.
void RenderAlone(Orrinvale& plugin) {
  for (plugkit::ChannelSlot& slot : plugin.outputChannels) *slot.bufferRef = slot.workBuffer.data();
  double** outputs = plugin.OutputPointers();
  for (int done = 0; done < kFramesPerSecond; done += kBlockFrames) {
    plugin.RenderAudioBlock(nullptr, outputs, std::min(kBlockFrames, kFramesPerSecond - done));
  }
  benchmark::DoNotOptimize(outputs[0][0]);
}

double SecondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Three instances of the same settings, each second of audio rendered by
// each in turn, so that the comparison shares the machine's state. Counters
// in percent of one core for real-time audio, and the wrapper's overhead in
// percent of RenderAudioBlock alone.
void BM_ProcessAgainstRenderAlone(benchmark::State& state) {
  Steinberg::IPtr<Orrinvale> alone = RunningInstance(Steinberg::Vst::kSample64);
  Steinberg::IPtr<Orrinvale> wrapped32 = RunningInstance(Steinberg::Vst::kSample32);
  Steinberg::IPtr<Orrinvale> wrapped64 = RunningInstance(Steinberg::Vst::kSample64);
  HostSide host32(false);
  HostSide host64(true);
  RenderAlone(*alone);
  host32.OneSecond(*wrapped32);
  host64.OneSecond(*wrapped64);
  Clock::duration aloneTime{}, time32{}, time64{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    RenderAlone(*alone);
    Clock::time_point t1 = Clock::now();
    host32.OneSecond(*wrapped32);
    Clock::time_point t2 = Clock::now();
    host64.OneSecond(*wrapped64);
    Clock::time_point t3 = Clock::now();
    aloneTime += t1 - t0;
    time32 += t2 - t1;
    time64 += t3 - t2;
  }
  const double seconds = static_cast<double>(state.iterations());
  state.counters["render_alone_core_percent"] = 100.0 * SecondsOf(aloneTime) / seconds;
  state.counters["process32_core_percent"] = 100.0 * SecondsOf(time32) / seconds;
  state.counters["process64_core_percent"] = 100.0 * SecondsOf(time64) / seconds;
  state.counters["overhead32_percent"] = 100.0 * (SecondsOf(time32) / SecondsOf(aloneTime) - 1.0);
  state.counters["overhead64_percent"] = 100.0 * (SecondsOf(time64) / SecondsOf(aloneTime) - 1.0);
  for (auto* plugin : {alone.get(), wrapped32.get(), wrapped64.get()}) {
    plugin->setProcessing(false);
    plugin->setActive(false);
    plugin->terminate();
  }
}
BENCHMARK(BM_ProcessAgainstRenderAlone)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Module load, factory, instance, initialize, setupProcessing and setActive,
// as a host does it for a bundle it scans and opens.
void BM_LoadToActive(benchmark::State& state) {
  for (auto _ : state) {
    auto host = std::make_unique<testsupport::Vst3Host>();
    std::string error;
    if (!host->Load(ORRINVALE_VST3_BUNDLE, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::unique_ptr<testsupport::Vst3Instance> instance = host->Instantiate();
    if (!instance || !instance->Start(kRate, kBlockFrames, Steinberg::Vst::kSample32)) {
      state.SkipWithError("no running instance");
      return;
    }
    state.PauseTiming();
    instance.reset();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadToActive)->Unit(benchmark::kMillisecond);

}  // namespace
