// The UI thread loading samples while the audio thread renders grains from
// them, under ThreadSanitizer: any data race between the two is a report.
//
// The loader keeps the cadence that SampleSlots relies on: the slot a load
// retires may still be read by the frame in flight, so the next load (which
// writes that slot) waits until a frame begun after the switch has finished.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "synth/grain_cloud_engine.h"
#include "synth/sample_slots.h"
#include "tests/support/audio_fixtures.h"

namespace {

using testsupport::Bytes;

constexpr int kLoads = 2000;
constexpr int kShortFrames = 300;
constexpr int kLongFrames = 1700;

// Every frame holds the same value, frames / 32768, so a reader can tell
// whether a slot's data and its length belong together.
float ValueForLength(int32_t frames) { return static_cast<float>(frames / 32768.0); }

Bytes ConstantMonoAiff(int frames) {
  Bytes samples;
  for (int i = 0; i < frames; ++i) testsupport::AppendBigEndian(samples, static_cast<uint16_t>(frames), 2);
  return testsupport::MakeForm(
      "AIFF", {testsupport::Chunk("COMM", testsupport::CommPayload(1, 0, 16, testsupport::ExtendedRate(48000))),
               testsupport::Chunk("SSND", testsupport::SsndPayload(samples))});
}

TEST(SampleSlotsUnderLoad, RendererAlwaysSeesAWholeSampleWhileLoadsSwapSlots) {
  SampleSlots slots;
  GrainCloudEngine engine;
  engine.samples = &slots;
  engine.density = 4000.0;
  engine.durationMs = 10.0;
  engine.jitter = 1.0;  // grains start anywhere in the sample

  std::atomic<int64_t> framesRendered{0};
  std::atomic<bool> stop{false};
  int mismatches = 0;
  bool outputFinite = true;
  double peak = 0.0;

  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      double outLeft, outRight, rawLeft, rawRight;
      engine.RenderFrame(outLeft, outRight, rawLeft, rawRight);
      outputFinite = outputFinite && std::isfinite(outLeft) && std::isfinite(outRight);
      peak = std::max(peak, std::fabs(rawLeft));

      // Read as the engine does: index, then that slot's length and data.
      const int32_t slot = slots.activeIndex.load(std::memory_order_acquire);
      const int32_t len = slots.length[slot];
      if (len > 0) {
        const std::vector<float>& data = slots.data[slot];
        const float expected = ValueForLength(len);
        if (data.size() != static_cast<size_t>(len) || data.front() != expected || data.back() != expected)
          ++mismatches;
      }
      framesRendered.fetch_add(1, std::memory_order_release);
    }
  });

  const Bytes images[2] = {ConstantMonoAiff(kShortFrames), ConstantMonoAiff(kLongFrames)};
  int failedLoads = 0;
  for (int i = 0; i < kLoads; ++i) {
    const Bytes& image = images[i % 2];
    if (!slots.LoadFromMemory(image.data(), image.size())) ++failedLoads;
    const int64_t switchedAt = framesRendered.load(std::memory_order_acquire);
    while (framesRendered.load(std::memory_order_acquire) < switchedAt + 2) std::this_thread::yield();
  }
  stop.store(true, std::memory_order_release);
  audio.join();

  EXPECT_EQ(failedLoads, 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(outputFinite);
  EXPECT_GT(peak, 0.0) << "the grains never read the samples";
  EXPECT_EQ(slots.activeIndex.load(), 0);  // an even number of loads
  EXPECT_EQ(slots.length[0], kLongFrames);
  EXPECT_EQ(slots.length[1], kShortFrames);
}

}  // namespace
