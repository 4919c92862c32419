// The UI thread's share of one 50 ms idle tick of page traffic: four
// spectrum packets transformed and sent as "SCMFD" scripts, and the last
// 1600 frames of both scope rings copied out and sent as one 12800-byte
// "SAMFD" script, through the editor delegate's own senders into a web view
// host that only takes the scripts.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "synth/spectrum_sender.h"
#include "tests/support/allocation_guard.h"
#include "webview/web_view_editor_delegate.h"
#include "webview/web_view_host.h"

namespace plugkit {
namespace {

constexpr int kPacketsPerTick = 4;
constexpr int kPacketSize = 1024;
constexpr int kScopeDataTag = 9;  // the page's tag of scope data
constexpr int kScopeRingSize = 16384;
constexpr int kScopeFrames = 1600;

// A web view that is open and swallows every script, keeping only its size.
class ScriptSwallowingHost final : public WebViewHost {
 public:
  platform::NativeWindow CreateView(platform::NativeWindow parentWindow) override { return parentWindow; }
  void CloseView() override {}
  bool HasView() const override { return true; }
  void RunScript(const char* script, ScriptCompletion) override { scriptBytes += std::strlen(script); }
  void UpdateBounds(float, float, float, float, float) override {}
  void NavigateToFile(const char*) override {}
  void NavigateToHtml(const char*) override {}
  void MoveFocus() override {}

  std::size_t scriptBytes = 0;
};

class PageEditor final : public WebViewEditorDelegate {
 public:
  PageEditor()
      : WebViewEditorDelegate(0, {}, [](IWebView&) { return std::make_unique<ScriptSwallowingHost>(); }) {
    maxScriptLength = 262144;
  }
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
};

struct NullSink {
  void PushControlMessageToView(int, int, int dataSize, const void* data) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(dataSize);
  }
};

std::vector<double> MonoFeed() {
  std::vector<double> samples(kPacketsPerTick * kPacketSize);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.5 * std::sin(0.031 * i) + 0.25 * std::sin(0.4 * i);
  }
  return samples;
}

// Stands in for the audio thread's rings of channel 2: the tick copies the
// last frames of both, oldest first, and sends them as one message.
struct ScopeSource {
  ScopeSource() {
    for (int i = 0; i < kScopeRingSize; ++i) {
      left[i] = static_cast<float>(std::sin(0.01 * i));
      right[i] = static_cast<float>(std::cos(0.01 * i));
    }
  }

  template <typename Editor>
  void Send(Editor& editor) const {
    std::array<float, 2 * kScopeFrames> values;
    for (int k = 0; k < kScopeFrames; ++k) {
      values[k] = left[(writeIndex - kScopeFrames + k) & (kScopeRingSize - 1)];
      values[kScopeFrames + k] = right[(writeIndex - kScopeFrames + k) & (kScopeRingSize - 1)];
    }
    editor.PushMessageToView(kScopeDataTag, static_cast<int>(sizeof values), values.data());
  }

  std::array<float, kScopeRingSize> left;
  std::array<float, kScopeRingSize> right;
  int writeIndex = 100;
};

// Times one call of ui alone: the audio side runs between the calls, outside
// the timing.
template <typename Audio, typename Ui>
void TimeUiSide(benchmark::State& state, Audio audio, Ui ui) {
  for (auto _ : state) {
    audio();
    const auto start = std::chrono::steady_clock::now();
    ui();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// The audio thread's part, outside the timing: closes four packets and
// leaves a full fifth one waiting for its closing sample.
class AudioSide {
 public:
  explicit AudioSide(ISpectrumSender<1, 4, 1024>& sender) : sender_(sender), feed_(MonoFeed()) {
    sender_.FeedSamples(feed_.data(), kPacketSize);
  }
  void CloseFourPackets() { sender_.FeedSamples(feed_.data(), static_cast<int>(feed_.size())); }

 private:
  ISpectrumSender<1, 4, 1024>& sender_;
  const std::vector<double> feed_;
};

void BM_IdleTickPageTraffic(benchmark::State& state) {
  auto editor = std::make_unique<PageEditor>();
  auto* host = static_cast<ScriptSwallowingHost*>(editor->Host());
  auto sender = std::make_unique<ISpectrumSender<1, 4, 1024>>(-100.0);
  AudioSide audio(*sender);
  const auto scope = std::make_unique<ScopeSource>();

  const auto tick = [&] {
    sender->SendQueuedPackets(*editor);
    scope->Send(*editor);
  };
  TimeUiSide(state, [&] { audio.CloseFourPackets(); }, tick);

  audio.CloseFourPackets();
  const std::size_t bytesBefore = host->scriptBytes;
  testsupport::AllocationGuard guard;
  tick();
  state.counters["allocations_per_tick"] = static_cast<double>(guard.Allocations());
  state.counters["script_bytes_per_tick"] = static_cast<double>(host->scriptBytes - bytesBefore);
}
BENCHMARK(BM_IdleTickPageTraffic)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The transform alone, without the scripts.
void BM_SpectrumTransformFourPackets(benchmark::State& state) {
  auto sender = std::make_unique<ISpectrumSender<1, 4, 1024>>(-100.0);
  AudioSide audio(*sender);
  NullSink sink;
  TimeUiSide(state, [&] { audio.CloseFourPackets(); }, [&] { sender->SendQueuedPackets(sink); });
  audio.CloseFourPackets();
  testsupport::AllocationGuard guard;
  sender->SendQueuedPackets(sink);
  state.counters["allocations_per_tick"] = static_cast<double>(guard.Allocations());
}
BENCHMARK(BM_SpectrumTransformFourPackets)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plugkit
