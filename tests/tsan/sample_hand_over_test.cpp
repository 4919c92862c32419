// The UI thread loading samples back to back while the audio thread renders
// grains from them, as RenderAudioBlock does: blocks of frames, each inside
// a SampleSlots::AudioBlock. Built twice: under ThreadSanitizer any data race
// between the two threads is a report; under AddressSanitizer a read of a
// slot the loader has freed or reallocated is one.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "synth/grain_cloud_engine.h"
#include "synth/sample_slots.h"
#include "tests/support/audio_fixtures.h"

namespace {

using testsupport::Bytes;

constexpr int kLoads = 3000;
constexpr int kBlockFrames = 64;

// Every load is longer than the one before, so writing a slot in place
// would move its data and free the old buffer under a reader.
int FramesOfLoad(int load) { return 64 + 8 * load; }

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

TEST(SampleHandOver, LoadsInATightLoopNeverTouchASlotABlockReads) {
  SampleSlots slots;
  GrainCloudEngine engine;
  engine.samples = &slots;
  engine.density = 4000.0;
  engine.durationMs = 10.0;
  engine.jitter = 1.0;  // grains start anywhere in the sample

  std::atomic<bool> stop{false};
  std::atomic<int64_t> blocks{0};
  int mismatches = 0;
  bool outputFinite = true;
  double peak = 0.0;

  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      const SampleSlots::AudioBlock block(slots);
      // Taken at the start and read at the end, as a renderer may hold
      // a slot through its whole block.
      const int32_t slot = slots.activeIndex.load(std::memory_order_acquire);
      const int32_t len = slots.length[slot];
      const float* data = slots.data[slot].data();
      for (int frame = 0; frame < kBlockFrames; ++frame) {
        double outLeft, outRight, rawLeft, rawRight;
        engine.RenderFrame(outLeft, outRight, rawLeft, rawRight);
        outputFinite = outputFinite && std::isfinite(outLeft) && std::isfinite(outRight);
        peak = std::max(peak, std::fabs(rawLeft));
      }
      if (len > 0) {
        const float expected = ValueForLength(len);
        if (data[0] != expected || data[len / 2] != expected || data[len - 1] != expected) ++mismatches;
      }
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });

  int failedLoads = 0;
  for (int i = 0; i < kLoads; ++i) {
    const Bytes image = ConstantMonoAiff(FramesOfLoad(i));
    if (!slots.LoadFromMemory(image.data(), image.size())) ++failedLoads;
  }
  // At least one block after the last load, so the renderer saw it.
  const int64_t blocksAfterLoads = blocks.load(std::memory_order_relaxed);
  while (blocks.load(std::memory_order_relaxed) < blocksAfterLoads + 2) std::this_thread::yield();
  stop.store(true, std::memory_order_release);
  audio.join();

  EXPECT_EQ(failedLoads, 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(outputFinite);
  EXPECT_GT(peak, 0.0) << "the grains never read the samples";
  EXPECT_EQ(slots.activeIndex.load(), 0);  // an even number of loads
  EXPECT_EQ(slots.length[0], FramesOfLoad(kLoads - 1));
  EXPECT_EQ(slots.length[1], FramesOfLoad(kLoads - 2));
}

}  // namespace
