#include "synth/sample_slots.h"

#include "synth/audio_file_decoder.h"

bool SampleSlots::LoadFromMemory(const void* image, size_t size) {
  // Only this thread writes activeIndex, so a relaxed read is enough here.
  const int32_t target = 1 - activeIndex.load(std::memory_order_relaxed);
  double rate = 0.0;
  if (!DecodeAudioFile(image, size, data[target], rate)) return false;
  length[target] = static_cast<int32_t>(data[target].size());
  fileSampleRate.store(rate, std::memory_order_relaxed);
  activeIndex.store(target, std::memory_order_release);
  return true;
}
