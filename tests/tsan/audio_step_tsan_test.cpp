// The view, the service tick and the log at work on one thread while
// another runs the audio step with host automation: no data race, and no
// log line from the audio step's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/audio_step.h"
#include "platform/fake/recording_log_sink.h"
#include "tests/framework/test_api_plugin.h"
#include "tests/support/plugin_config_builder.h"

namespace {

// Keeps its engine setting atomic, as the product's engines do.
class RacePlugin final : public testsupport::TestApiPlugin {
 public:
  RacePlugin() : TestApiPlugin(testsupport::PluginConfigBuilder("Race", "2-2").Params(1).Build()) { GetParam(0)->DefineNumber("Gain", 1.0, 0.0, 2.0, 0.0); }

  void ApplyParamChange(int paramIdx) override {
    gain.store(GetParam(paramIdx)->value.load(), std::memory_order_relaxed);
  }
  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override {
    const double g = gain.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i] * g;
    }
  }

  std::atomic<double> gain{1.0};
};

TEST(AudioStepTsanTest, TheViewTheTickAndTheLogRunWhileTheAudioStepRuns) {
  RacePlugin plugin;
  platform::RecordingLogSink sink;
  plugin.PointLogAt(&sink);
  std::atomic<bool> audioDone{false};
  std::atomic<int> uiRounds{0};
  constexpr int kRounds = 2000;

  std::thread audio([&] {
    std::vector<float> in(256, 0.25f), left(256), right(256);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {left.data(), right.data()};
    const plugkit::HostBus inBus{2, ins, nullptr, 0};
    const plugkit::HostBus outBus{2, outs, nullptr, 0};
    const plugkit::HostAudioBlock block{256, plugkit::SampleSize::Float32, &inBus, 1, &outBus, 1};
    // Both sides go round often enough to meet.
    for (int i = 0; i < kRounds || uiRounds.load() < kRounds; ++i) {
      plugin.audioStep.Process(block, [i](plugkit::HostEvents& host) {
        host.ParamValue(0, (i % 10) / 10.0, true, i % 256);
        host.Midi(plugkit::MidiMessage{0, 0x90, static_cast<std::uint8_t>(i % 128), 64});
      });
    }
    audioDone = true;
  });

  for (int rounds = 0; !audioDone; ++rounds) {
    plugin.SetParamFromView(0, (rounds % 7) / 7.0);
    plugin.HandleMidiFromView(plugkit::MidiMessage{0, 0xb0, 7, 100});
    plugin.ServiceTimer(*plugin.timer);
    if (rounds % 100 == 0) plugin.log.Write(platform::LogLevel::Info, "round %d", rounds);
    uiRounds = rounds + 1;
  }
  audio.join();

  for (const platform::RecordingLogSink::Line& line : sink.Lines()) {
    ASSERT_EQ(line.thread, std::this_thread::get_id()) << line.text;
  }
  EXPECT_GT(plugin.log.RefusedOnAudioStep(), 0);
}

}  // namespace
