/*
 * Renders blocks through whole instances and checks the output samples, the scope rings, the
 * master gain and the spectrum packets. MakeRunningPlugin prepares an instance, Set and LoadSine
 * give it parameters and a sample, and Block calls RenderAudioBlock with buffers of its own. Tests
 * that need host changes or a chosen number of outputs go through ProcessBlock instead. Several
 * tests give two instances the same preparation and the same blocks and change one thing in one of
 * them, so they rely on equal instances rendering equal samples.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/iparam.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/support/allocation_guard.h"
#include "tests/support/audio_fixtures.h"
#include "tests/synth/sender_test_sink.h"

namespace {

// The frame counts and gains expected below are worked out for this rate. Changing it means
// changing kGlideFrames too, as 0.008 * 48000 = 384.
constexpr double kRate = 48000.0;
constexpr int kGlideFrames = 384;  // 8 ms at 48 kHz

// A second of a 220 Hz sine at 48 kHz as a 16-bit WAV image.
testsupport::Bytes SineWav() {
  std::vector<int16_t> samples(48000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A peak of 12000 stays well inside the 16-bit range, so the cast can't overflow.
    samples[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 48000.0));
  }
  return testsupport::MakeWav16(samples, 1, 48000);
}

// An instance as a wrapper leaves it before audio starts: rate set, engines
// reset, parameters announced.
std::unique_ptr<Orrinvale> MakeRunningPlugin() {
  auto plugin = std::make_unique<Orrinvale>(plugkit::InstanceContext{});
  // The rate has to be in place before ResetAudioState, which hands it on to the engines.
  // AnnounceAllParams then maps the parameters' values to the engine fields.
  plugin->sampleRate = kRate;
  plugin->ResetAudioState();
  plugin->AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  return plugin;
}

// Takes a plain value, such as 60 for a volume that the engine holds as 0.6. Store changes the
// parameter alone; OnParamChange carries it into the engine field, so a test that left out the
// second call would render with the old value.
void Set(Orrinvale& plugin, int paramIdx, double value) {
  plugin.GetParam(paramIdx)->Store(value);
  plugin.OnParamChange(paramIdx, plugkit::ChangeOrigin::UI, 0);
}

void LoadSine(Orrinvale& plugin) {
  const testsupport::Bytes wav = SineWav();
  // A failed ASSERT here returns from this helper alone: the calling test is marked as failed but
  // still runs on without a sample.
  ASSERT_TRUE(plugin.sampleSlots.LoadFromMemory(wav.data(), wav.size()));
}

// Renders straight into buffers of its own, for blocks of any length.
struct Block {
  explicit Block(int frames) : left(frames, 0.0), right(frames, 0.0) {}
  void RenderWith(Orrinvale& plugin) {
    // The pointers are taken anew for each call, and the length of left is the frame count, so one
    // Block can render several times in a row. The inputs are passed as null.
    double* outputs[] = {left.data(), right.data()};
    plugin.RenderAudioBlock(nullptr, outputs, static_cast<int>(left.size()));
  }
  std::vector<double> left;
  std::vector<double> right;
};

TEST(OrrinvaleRenderTest, NewInstanceIsSilentWhileTheScopeStillSeesChannelTwo) {
  auto plugin = MakeRunningPlugin();
  LoadSine(*plugin);
  Block block(4800);
  block.RenderWith(*plugin);
  // The comparison with zero is exact, so even a very faint leak from either channel would fail.
  EXPECT_TRUE(std::all_of(block.left.begin(), block.left.end(), [](double v) { return v == 0.0; }));
  EXPECT_TRUE(std::all_of(block.right.begin(), block.right.end(), [](double v) { return v == 0.0; }));
  const float* left = plugin->scopeRings.left;
  // The rings receive channel 2 ahead of its volume, which is why they hold a signal while the
  // output is silent.
  EXPECT_TRUE(std::any_of(left, left + 4800, [](float v) { return v != 0.0f; }));
  EXPECT_EQ(plugin->scopeRings.writeIndex.load(), 4800);
}

TEST(OrrinvaleRenderTest, ScopeRingsHoldChannelTwoBeforeItsVolume) {
  auto quiet = MakeRunningPlugin();
  auto loud = MakeRunningPlugin();
  LoadSine(*quiet);
  LoadSine(*loud);
  Set(*loud, kParamCh2Volume, 100);
  Block quietBlock(4800);
  Block loudBlock(4800);
  quietBlock.RenderWith(*quiet);
  loudBlock.RenderWith(*loud);
  // The whole rings are compared, including the frames past 4800 that this block didn't write, so
  // both instances must also start with equal ring contents.
  EXPECT_TRUE(std::equal(quiet->scopeRings.left, quiet->scopeRings.left + ScopeRings::kFrames, loud->scopeRings.left));
  EXPECT_TRUE(std::equal(quiet->scopeRings.right, quiet->scopeRings.right + ScopeRings::kFrames, loud->scopeRings.right));
  // Shows that the volume change was heard at the output. Without this, equal rings could just
  // mean that the change had no effect.
  EXPECT_NE(loudBlock.left, quietBlock.left);
}

TEST(OrrinvaleRenderTest, ScopeWriteIndexAdvancesOncePerFrameAndWraps) {
  auto plugin = MakeRunningPlugin();
  // 10000 + 1 + 0 + 6383 = 16384, so an index of 0 afterwards means that it wrapped exactly there
  // and that the empty block didn't move it.
  for (const int frames : {10000, 1, 0, 6383}) Block(frames).RenderWith(*plugin);
  EXPECT_EQ(plugin->scopeRings.writeIndex.load(), 0);
  Block(100).RenderWith(*plugin);
  EXPECT_EQ(plugin->scopeRings.writeIndex.load(), 100);
}

// Two identical instances with both channels sounding; `muted` is muted
// before the first block.
class MasterGainGlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Orrinvale* plugin : {reference.get(), muted.get()}) {
      LoadSine(*plugin);
      Set(*plugin, kParamVolume, 60);
      Set(*plugin, kParamCh2Volume, 60);
    }
    // The mute sets a new target while masterGain is still 1, so the glide starts with the first
    // rendered frame.
    Set(*muted, kParamMute, 1);
  }

  std::unique_ptr<Orrinvale> reference = MakeRunningPlugin();
  std::unique_ptr<Orrinvale> muted = MakeRunningPlugin();
};

TEST_F(MasterGainGlideTest, MuteGlidesWithAnEightMillisecondTimeConstant) {
  Block referenceBlock(2 * kGlideFrames);
  Block mutedBlock(2 * kGlideFrames);
  referenceBlock.RenderWith(*reference);
  mutedBlock.RenderWith(*muted);
  for (int i = 0; i < 2 * kGlideFrames; ++i) {
    // The distance to the target shrinks by the factor exp(-1/384) on each frame, and the gain
    // moves before it is applied, hence i + 1. The first frame has about 0.9974, and frame 383 has
    // exp(-1), about 0.3679.
    const double gain = std::exp(-(i + 1) / static_cast<double>(kGlideFrames));
    ASSERT_NEAR(mutedBlock.left[i], referenceBlock.left[i] * gain, 1e-12) << i;
    ASSERT_NEAR(mutedBlock.right[i], referenceBlock.right[i] * gain, 1e-12) << i;
    // The master gain acts on the rings as well. They hold floats, so the tolerance is wider than
    // for the double outputs.
    ASSERT_NEAR(muted->scopeRings.left[i], reference->scopeRings.left[i] * gain, 1e-6) << i;
  }
  EXPECT_NEAR(muted->masterGain, std::exp(-2.0), 1e-12);

  Set(*muted, kParamMute, 0);
  Block(kGlideFrames).RenderWith(*muted);
  // Unmuting glides from where the gain stands, not from 0. The distance to 1 is 1 - 0.1353 =
  // 0.8647, and one time constant shrinks it to 0.3181, so the gain reaches about 0.6819.
  EXPECT_NEAR(muted->masterGain, 1.0 - (1.0 - std::exp(-2.0)) * std::exp(-1.0), 1e-12);
}

TEST_F(MasterGainGlideTest, GainAfterEightMillisecondsIsOneOverE) {
  Block(kGlideFrames).RenderWith(*muted);
  EXPECT_NEAR(muted->masterGain, std::exp(-1.0), 1e-12);
  // With no mute the gain must stay at exactly 1, as a glide that drifted by rounding would colour
  // the sound.
  EXPECT_EQ(reference->masterGain, 1.0);
}

TEST_F(MasterGainGlideTest, WithoutAUsableRateTheGainJumps) {
  for (const double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(rate);
    // The rate is written without ResetAudioState, so the engines keep theirs and the bad value
    // meets the glide alone. No time constant can be formed from it, and a single frame must take
    // the gain the whole way in either direction.
    muted->sampleRate = rate;
    Set(*muted, kParamMute, 1);
    Block(1).RenderWith(*muted);
    EXPECT_EQ(muted->masterGain, 0.0);
    Set(*muted, kParamMute, 0);
    Block(1).RenderWith(*muted);
    EXPECT_EQ(muted->masterGain, 1.0);
  }
}

TEST(OrrinvaleRenderTest, VisualizerParametersLeaveTheSoundAsItIs) {
  auto reference = MakeRunningPlugin();
  auto changed = MakeRunningPlugin();
  for (Orrinvale* plugin : {reference.get(), changed.get()}) {
    LoadSine(*plugin);
    Set(*plugin, kParamVolume, 70);
    Set(*plugin, kParamCh2Volume, 70);
  }
  for (int i = kFirstVisualizerParam; i < kOrrinvaleParamCount; ++i) {
    const plugkit::IParam& param = *changed->GetParam(i);
    // Takes the far end of the range, or the minimum when the parameter is already at its maximum,
    // so the stored value differs from the default.
    Set(*changed, i, param.value.load() == param.maxValue ? param.minValue : param.maxValue);
  }
  Block referenceBlock(4800);
  Block changedBlock(4800);
  referenceBlock.RenderWith(*reference);
  changedBlock.RenderWith(*changed);
  EXPECT_EQ(changedBlock.left, referenceBlock.left);
  EXPECT_EQ(changedBlock.right, referenceBlock.right);
  EXPECT_TRUE(std::equal(changed->scopeRings.left, changed->scopeRings.left + ScopeRings::kFrames,
                         reference->scopeRings.left));
}

TEST(OrrinvaleRenderTest, WritesOnlyTheConnectedOutputs) {
  auto plugin = MakeRunningPlugin();
  Set(*plugin, kParamVolume, 80);
  for (const int connected : {0, 1, 2}) {
    SCOPED_TRACE(connected);
    plugin->ConnectOutputs(connected);
    // The marker has to be written after the outputs are connected and before the block. A channel
    // counts as written when none of its 256 frames still holds 7.0.
    plugin->FillOutputs(7.0);
    plugin->ProcessBlock(nullptr, 0, 256);
    for (int channel = 0; channel < 2; ++channel) {
      const double* out = plugin->Output(channel);
      const bool written = std::none_of(out, out + 256, [](double v) { return v == 7.0; });
      EXPECT_EQ(written, channel < connected) << "channel " << channel;
    }
  }
}

TEST(OrrinvaleRenderTest, OnlyTheFirst8192FramesOfABlockFeedTheSpectrum) {
  auto plugin = MakeRunningPlugin();
  Set(*plugin, kParamVolume, 80);
  Block block(10000);
  block.RenderWith(*plugin);
  // The feed is the mean of both outputs as they leave the block, compared exactly.
  for (int i = 0; i < Orrinvale::kMonoFeedFrames; ++i) {
    ASSERT_EQ(plugin->monoFeed[i], (block.right[i] + block.left[i]) * 0.5) << i;
  }
  plugkit::testing_sinks::RecordingSink sink;
  plugin->spectrumSender.SendQueuedPackets(sink);
  EXPECT_FALSE(sink.messages.empty());
  // Drops the packets of the long block, so that the count below is that of the one-frame block.
  sink.messages.clear();
  // 8192 values fed make eight packets of 1024, the last still open: one
  // more value closes it. Had all 10000 been fed, 784 would wait instead.
  Block(1).RenderWith(*plugin);
  plugin->spectrumSender.SendQueuedPackets(sink);
  EXPECT_EQ(sink.messages.size(), 1u);
}

TEST(OrrinvaleRenderTest, AnEmptyBlockRendersAndFeedsNothing) {
  auto plugin = MakeRunningPlugin();
  // Muting keeps the gain in the middle of its glide, so a glide step taken by the empty block
  // would show as a changed gain.
  Set(*plugin, kParamMute, 1);
  // 1023 values leave the first packet of 1024 unfinished, so no message is due yet.
  Block(1023).RenderWith(*plugin);
  const double gain = plugin->masterGain;
  Block(0).RenderWith(*plugin);
  EXPECT_EQ(plugin->masterGain, gain);
  EXPECT_EQ(plugin->scopeRings.writeIndex.load(), 1023);
  plugkit::testing_sinks::RecordingSink sink;
  plugin->spectrumSender.SendQueuedPackets(sink);
  EXPECT_TRUE(sink.messages.empty());
}

TEST(OrrinvaleRenderTest, RenderingAllocatesNothing) {
  auto plugin = MakeRunningPlugin();
  LoadSine(*plugin);
  Set(*plugin, kParamVolume, 100);
  Set(*plugin, kParamCh2Volume, 100);
  Set(*plugin, kParamCh2Density, 120);
  Set(*plugin, kParamCh2Doubling, 100);
  Set(*plugin, kParamCh2DblFeedback, 95);
  const testsupport::OrrinvaleTestApi::HostChange mute[] = {{kParamMute, 1.0}};
  const testsupport::OrrinvaleTestApi::HostChange unmute[] = {{kParamMute, 0.0}};
  // The guard starts after the setup, because loading a sample and preparing the instance may
  // allocate.
  const testsupport::AllocationGuard guard;
  // Alternating mute and unmute keeps the gain gliding, and brings a host change into each of the
  // 40 blocks.
  for (int i = 0; i < 40; ++i) plugin->ProcessBlock(i % 2 == 0 ? mute : unmute, 1, 1000);
  plugin->ProcessBlock(nullptr, 0, testsupport::OrrinvaleTestApi::kMaxBlockFrames);
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

// Each block holds the sample it may be reading: with no time to wait for
// it, a load right after a load that switched slots during a block fails.
TEST(OrrinvaleRenderTest, ABlockHoldsTheSampleSlotItMayBeReading) {
  auto plugin = MakeRunningPlugin();
  plugin->sampleSlots.retiredSlotWait = std::chrono::milliseconds(0);
  const testsupport::Bytes wav = SineWav();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    // Long blocks make it likely that a load falls inside one.
    Block block(8192);
    while (!stop.load()) {
      block.RenderWith(*plugin);
      blocks.fetch_add(1);
    }
  });
  while (blocks.load() == 0) std::this_thread::yield();
  int refused = 0;
  // Whether a load meets a running block depends on timing, so up to 50 are tried and the first
  // refusal ends the loop.
  for (int i = 0; i < 50 && refused == 0; ++i) {
    if (!plugin->sampleSlots.LoadFromMemory(wav.data(), wav.size())) ++refused;
  }
  stop.store(true);
  audio.join();
  EXPECT_GT(refused, 0);
}

TEST(OrrinvaleRenderTest, BlocksRunWithSubnormalsFlushedAndRestoreTheControlRegister) {
  const unsigned original = _mm_getcsr();
  // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040), so the block starts with both
  // off whatever the test runner had set.
  const unsigned before = original & ~0x8040u;
  _mm_setcsr(before);
  auto plugin = MakeRunningPlugin();
  // A subnormal volume makes channel 1 subnormal unless denormals count as 0.
  const double subnormalVolume = std::numeric_limits<double>::denorm_min() * 8;
  // Being volatile, the factor forces the product to be computed at run time under the current
  // register. It shows that outside the block a subnormal does survive.
  volatile double probe = 0.5;
  ASSERT_NE(probe * subnormalVolume, 0.0);
  plugin->chordEngine.volume = subnormalVolume;
  Block block(512);
  block.RenderWith(*plugin);
  // Read before the original is put back, and put back before the checks, so that the rest of the
  // program runs with its own setting.
  const unsigned after = _mm_getcsr();
  _mm_setcsr(original);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(std::all_of(block.left.begin(), block.left.end(), [](double v) { return v == 0.0; }));
  EXPECT_TRUE(std::all_of(block.right.begin(), block.right.end(), [](double v) { return v == 0.0; }));
}

TEST(OrrinvaleResetTest, GivesTheEnginesAUsableRateAndResetsNothingElse) {
  auto plugin = MakeRunningPlugin();
  LoadSine(*plugin);
  Set(*plugin, kParamMute, 1);
  // Moves the gain, the LFO phase, the playhead and the write index off their starting values;
  // otherwise a reset that cleared them could go unseen.
  Block(1000).RenderWith(*plugin);
  const double gain = plugin->masterGain;
  const double lfoPhase = plugin->chordEngine.lfoPhase;
  const double playhead = plugin->grainEngine.playhead;

  plugin->sampleRate = 96000.0;
  plugin->ResetAudioState();
  EXPECT_EQ(plugin->chordEngine.sampleRate, 96000.0);
  // The voices keep a rate of their own, so setting the chord engine's field alone isn't enough.
  for (const BlepSawOscillator& voice : plugin->chordEngine.voices) EXPECT_EQ(voice.sampleRate, 96000.0);
  EXPECT_EQ(plugin->grainEngine.sampleRate, 96000.0);
  EXPECT_EQ(plugin->masterGain, gain);
  EXPECT_EQ(plugin->chordEngine.lfoPhase, lfoPhase);
  EXPECT_EQ(plugin->grainEngine.playhead, playhead);
  EXPECT_EQ(plugin->scopeRings.writeIndex.load(), 1000);
}

TEST(OrrinvaleResetTest, KeepsThePreviousRateWhenTheProcessorRateIsUnusable) {
  auto plugin = MakeRunningPlugin();
  LoadSine(*plugin);
  Set(*plugin, kParamVolume, 100);
  Set(*plugin, kParamCh2Volume, 100);
  Set(*plugin, kParamCh2Doubling, 100);
  // With strong feedback a value that isn't finite would keep circulating in the doubling and show
  // up in the output.
  Set(*plugin, kParamCh2DblFeedback, 95);
  for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(rate);
    // The bad rate stays in sampleRate during the block as well, so the rendering has to cope with
    // it next to the engines' kept rate.
    plugin->sampleRate = rate;
    plugin->ResetAudioState();
    EXPECT_EQ(plugin->chordEngine.sampleRate, kRate);
    EXPECT_EQ(plugin->chordEngine.voices[0].sampleRate, kRate);
    EXPECT_EQ(plugin->grainEngine.sampleRate, kRate);
    Block block(2048);
    block.RenderWith(*plugin);
    EXPECT_TRUE(std::all_of(block.left.begin(), block.left.end(), [](double v) { return std::isfinite(v); }));
  }
}

}  // namespace
