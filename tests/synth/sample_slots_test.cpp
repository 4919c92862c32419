#include "synth/sample_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/support/audio_fixtures.h"

namespace {

using testsupport::Bytes;

Bytes MonoWav(int frames, int16_t value, uint32_t rate) {
  return testsupport::MakeWav16(std::vector<int16_t>(frames, value), 1, rate);
}

bool Load(SampleSlots& slots, const Bytes& image) { return slots.LoadFromMemory(image.data(), image.size()); }

struct Snapshot {
  std::vector<float> data[2];
  int32_t length[2];
  int32_t activeIndex;
  double fileSampleRate;

  explicit Snapshot(const SampleSlots& s)
      : data{s.data[0], s.data[1]},
        length{s.length[0], s.length[1]},
        activeIndex(s.activeIndex.load()),
        fileSampleRate(s.fileSampleRate) {}
  bool operator==(const Snapshot&) const = default;
};

TEST(SampleSlots, StartsEmptyAtTheDefaultRate) {
  const SampleSlots slots;
  EXPECT_TRUE(slots.data[0].empty());
  EXPECT_TRUE(slots.data[1].empty());
  EXPECT_EQ(slots.length[0], 0);
  EXPECT_EQ(slots.length[1], 0);
  EXPECT_EQ(slots.activeIndex.load(), 0);
  EXPECT_EQ(slots.fileSampleRate, 44100.0);
}

// Every successful load writes the inactive slot and activates it, so the
// sample active before stays untouched until the load after next.
TEST(SampleSlots, LoadsAlternateSlotsAndAFailedLoadChangesNothing) {
  SampleSlots slots;
  ASSERT_TRUE(Load(slots, MonoWav(10, 0x4000, 22050)));
  EXPECT_EQ(slots.activeIndex.load(), 1);
  EXPECT_EQ(slots.length[1], 10);
  EXPECT_EQ(slots.data[1], std::vector<float>(10, 0.5f));
  EXPECT_EQ(slots.fileSampleRate, 22050.0);
  EXPECT_TRUE(slots.data[0].empty());

  ASSERT_TRUE(Load(slots, MonoWav(5, 0x2000, 48000)));
  EXPECT_EQ(slots.activeIndex.load(), 0);
  EXPECT_EQ(slots.length[0], 5);
  EXPECT_EQ(slots.data[0], std::vector<float>(5, 0.25f));
  EXPECT_EQ(slots.fileSampleRate, 48000.0);
  EXPECT_EQ(slots.data[1], std::vector<float>(10, 0.5f));

  const Snapshot before(slots);
  Bytes zeroRate = MonoWav(8, 0x1000, 8000);
  for (int i = 24; i < 28; ++i) zeroRate[i] = 0;
  for (const Bytes& bad : {Bytes(15, 'R'), Bytes(64, 0x55), zeroRate}) {
    EXPECT_FALSE(Load(slots, bad));
    EXPECT_EQ(Snapshot(slots), before);
  }
  EXPECT_FALSE(slots.LoadFromMemory(nullptr, 100));
  EXPECT_EQ(Snapshot(slots), before);

  ASSERT_TRUE(Load(slots, MonoWav(3, -0x4000, 11025)));
  EXPECT_EQ(slots.activeIndex.load(), 1);
  EXPECT_EQ(slots.length[1], 3);
  EXPECT_EQ(slots.data[1], std::vector<float>(3, -0.5f));
  EXPECT_EQ(slots.data[0], std::vector<float>(5, 0.25f));
  EXPECT_EQ(slots.fileSampleRate, 11025.0);
}

// A load writes the slot the previous load retired. While the audio block
// that was running at that switch goes on, it may still read that slot: the
// load waits for the block to end, and fails, changing nothing, when the
// block outlasts retiredSlotWait.
TEST(SampleSlots, ALoadWaitsForTheBlockThatMayStillReadTheRetiredSlot) {
  SampleSlots slots;
  std::optional<SampleSlots::AudioBlock> block;
  ASSERT_TRUE(Load(slots, MonoWav(10, 0x4000, 22050)));  // no block ran: nothing to wait for
  block.emplace(slots);
  ASSERT_TRUE(Load(slots, MonoWav(5, 0x2000, 48000)));  // writes slot 0, which no block read
  EXPECT_EQ(slots.activeIndex.load(), 0);

  std::atomic<bool> done{false};
  bool loaded = false;
  std::thread loader([&] {
    loaded = Load(slots, MonoWav(3, -0x4000, 11025));
    done.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load()) << "the load wrote the slot the running block may read";
  EXPECT_EQ(slots.data[1], std::vector<float>(10, 0.5f));
  block.reset();
  loader.join();
  EXPECT_TRUE(loaded);
  EXPECT_EQ(slots.activeIndex.load(), 1);
  EXPECT_EQ(slots.data[1], std::vector<float>(3, -0.5f));

  slots.retiredSlotWait = std::chrono::milliseconds(20);
  block.emplace(slots);
  ASSERT_TRUE(Load(slots, MonoWav(4, 0x2000, 8000)));  // the switch lands inside the block
  const Snapshot before(slots);
  EXPECT_FALSE(Load(slots, MonoWav(6, 0x1000, 8000)));
  EXPECT_EQ(Snapshot(slots), before);
  block.reset();
  EXPECT_TRUE(Load(slots, MonoWav(6, 0x1000, 8000)));
  EXPECT_EQ(slots.activeIndex.load(), 1);
}

}  // namespace
