#pragma once

#include <atomic>
#include <cstdint>

// Channel 2's recent output for the page's scope: written frame by frame on
// the audio thread, read by the UI thread's idle tick without a lock or
// fence (a reader may see a few frames of the block being rendered; that
// only affects the drawing). Every access is a relaxed atomic one, which
// costs nothing over a plain access and keeps the sharing well defined.
struct ScopeRings {
  static constexpr std::int32_t kFrames = 16384;
  static constexpr std::int32_t kIndexMask = kFrames - 1;

  // Audio thread: stores one frame at writeIndex and moves it on by one,
  // wrapping.
  void Write(double leftValue, double rightValue) {
    const std::int32_t index = writeIndex.load(std::memory_order_relaxed);
    std::atomic_ref<float>(left[index]).store(static_cast<float>(leftValue), std::memory_order_relaxed);
    std::atomic_ref<float>(right[index]).store(static_cast<float>(rightValue), std::memory_order_relaxed);
    writeIndex.store((index + 1) & kIndexMask, std::memory_order_relaxed);
  }

  // Any thread: the frame at index (0..kFrames - 1) of each ring.
  void ReadFrame(std::int32_t index, float& leftValue, float& rightValue) const {
    leftValue = std::atomic_ref<float>(const_cast<float&>(left[index])).load(std::memory_order_relaxed);
    rightValue = std::atomic_ref<float>(const_cast<float&>(right[index])).load(std::memory_order_relaxed);
  }

  alignas(std::atomic_ref<float>::required_alignment) float left[kFrames] = {};
  alignas(std::atomic_ref<float>::required_alignment) float right[kFrames] = {};
  std::atomic<std::int32_t> writeIndex{0};  // the next frame written, shared by both rings
};
