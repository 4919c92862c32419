#include "synth/sample_slots.h"

#include <thread>
#include <utility>

#include "synth/audio_file_decoder.h"

// The hand-over pairs two fences. The audio thread counts a block begun,
// then fences, then reads activeIndex; the loader stores activeIndex, then
// fences, then reads the count. So either the loader sees the block begun,
// or that block reads the new index: a block the loader sees as not begun
// never reads the retired slot, and one it sees as running has ended once
// the count moves on (its release store carries every read before it).

SampleSlots::AudioBlock::AudioBlock(SampleSlots& slots) : slots_(slots) {
  const uint64_t count = slots_.audioBlockCount_.load(std::memory_order_relaxed);
  slots_.audioBlockCount_.store(count + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

SampleSlots::AudioBlock::~AudioBlock() {
  const uint64_t count = slots_.audioBlockCount_.load(std::memory_order_relaxed);
  slots_.audioBlockCount_.store(count + 1, std::memory_order_release);
}

bool SampleSlots::WaitUntilRetiredSlotIsFree() const {
  const bool blockWasRunning = (countAtLastSwitch_ & 1) != 0;
  if (!blockWasRunning) return true;
  const auto deadline = std::chrono::steady_clock::now() + retiredSlotWait;
  while (audioBlockCount_.load(std::memory_order_acquire) == countAtLastSwitch_) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool SampleSlots::LoadFromMemory(const void* image, size_t size) {
  // Only this thread writes activeIndex, so a relaxed read is enough here.
  const int32_t target = 1 - activeIndex.load(std::memory_order_relaxed);
  // Decoded aside first: the slot is touched only once no block reads it.
  std::vector<float> decoded;
  double rate = 0.0;
  if (!DecodeAudioFile(image, size, decoded, rate)) return false;
  if (!WaitUntilRetiredSlotIsFree()) return false;
  data[target] = std::move(decoded);
  length[target] = static_cast<int32_t>(data[target].size());
  fileSampleRate.store(rate, std::memory_order_relaxed);
  activeIndex.store(target, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  countAtLastSwitch_ = audioBlockCount_.load(std::memory_order_acquire);
  return true;
}
