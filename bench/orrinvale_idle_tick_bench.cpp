// The UI thread's cost of one Orrinvale idle tick with its page loaded: the
// spectrum packets of 50 ms of audio at 48 kHz, a grain report and the scope
// window, each sent as a script. The audio side renders between the ticks,
// outside the timing; so does the page's work on the scripts, which runs in
// the web process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/fake/fake_web_services.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/webkit_web_engine.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/linux/xdg_user_folders.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/platform/web_test_support.h"
#include "tests/support/allocation_guard.h"
#include "tests/support/audio_fixtures.h"
#include "tests/webview/recording_web_view_host.h"
#include "webview/web_view2_host.h"

namespace {

constexpr int kFramesPerTick = 2400;  // 50 ms at 48 kHz

// Both channels audible and a sample loaded, so every tick has spectra and
// grains to report.
std::unique_ptr<Orrinvale> AudibleSynth(const plugkit::WebViewHostFactory& hostFactory) {
  plugkit::InstanceContext context;
  context.webViewHostFactory = hostFactory;
  auto synth = std::make_unique<Orrinvale>(context);
  synth->sampleRate = 48000.0;
  synth->ResetAudioState();
  std::vector<int16_t> noise(48000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  const testsupport::Bytes wav = testsupport::MakeWav16(noise, 1, 48000);
  synth->HandleMessage(0, -1, static_cast<int>(wav.size()), wav.data());
  const testsupport::OrrinvaleTestApi::HostChange audible[] = {
      {kParamVolume, 0.5}, {kParamCh2Volume, 0.8}, {kParamCh2Density, 0.5}};
  synth->ProcessBlock(audible, 3, kFramesPerTick);
  return synth;
}

void BM_OrrinvaleIdleTickRecordingHost(benchmark::State& state) {
  testsupport::RecordingHostFactory installer;
  const std::unique_ptr<Orrinvale> synth = AudibleSynth(installer.Factory());
  testsupport::RecordingWebViewHost& host = *installer.last;
  synth->AttachEditor(1);
  synth->HandlePageLoaded();
  for (int i = 0; i < 8; ++i) synth->OnIdleTick();  // past the focus countdown

  std::size_t scriptBytes = 0;
  std::size_t scripts = 0;
  for (auto _ : state) {
    host.scripts.clear();
    host.scriptHadCompletion.clear();
    synth->ProcessBlock(nullptr, 0, kFramesPerTick);
    const auto start = std::chrono::steady_clock::now();
    synth->OnIdleTick();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    scripts += host.scripts.size();
    for (const std::string& script : host.scripts) scriptBytes += script.size();
  }
  state.counters["scripts_per_tick"] =
      benchmark::Counter(static_cast<double>(scripts), benchmark::Counter::kAvgIterations);
  state.counters["script_bytes_per_tick"] =
      benchmark::Counter(static_cast<double>(scriptBytes), benchmark::Counter::kAvgIterations);

  host.scripts.clear();
  synth->ProcessBlock(nullptr, 0, kFramesPerTick);
  testsupport::AllocationGuard guard;
  synth->OnIdleTick();
  state.counters["allocations_per_tick"] = static_cast<double>(guard.Allocations());
}
BENCHMARK(BM_OrrinvaleIdleTickRecordingHost)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with the protocol test page loaded in WebKitGTK (needs an X
// display). Before each tick the page has run every script of the last one.
void BM_OrrinvaleIdleTickWebKitPage(benchmark::State& state) {
  testsupport::ForeignX11Window parent(640, 480);
  if (!parent.Valid()) {
    state.SkipWithError("no X display");
    return;
  }
  platform::WebKitWebEngine engine;
  plugkit::SharedEnvironment shared;
  platform::XdgUserFolders folders;
  platform::X11WindowMetrics metrics;
  platform::FakeShell shell;
  platform::GioNetworkStatus network;
  const plugkit::WebView2HostServices services{engine, shared, folders, metrics, shell, network};
  {
    const std::unique_ptr<Orrinvale> synth = AudibleSynth(plugkit::MakeWebView2HostFactory(services));
    synth->viewReadyCallback = [&synth] { synth->Host()->NavigateToFile(ORRINVALE_TEST_PAGE); };
    synth->AttachEditor(parent.Id());
    if (!testsupport::RunLoopUntil([&] { return synth->pageLoaded; }, 10000)) {
      state.SkipWithError("the page did not load");
    }
    for (int i = 0; i < 8 && synth->pageLoaded; ++i) synth->OnIdleTick();

    const auto pageCaughtUp = [&synth] {
      bool answered = false;
      synth->RunScript("received.length = 0", [&answered](const char*) { answered = true; });
      testsupport::RunLoopUntil([&answered] { return answered; });
    };
    for (auto _ : state) {
      synth->ProcessBlock(nullptr, 0, kFramesPerTick);
      pageCaughtUp();
      const auto start = std::chrono::steady_clock::now();
      synth->OnIdleTick();
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    synth->DetachEditor();
  }
  shared.environment.reset();
}
BENCHMARK(BM_OrrinvaleIdleTickWebKitPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
