#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/midi_records.h"

namespace plugkit {

// Lock-free ring between exactly one producer thread and one consumer thread.
// Storage for all slots is allocated at construction and never grows; one
// slot always stays free, so a ring of N slots holds at most N - 1 elements
// (fewer than one slot counts as one).
// Push, Pop and Count allocate nothing, lock nothing and make no system call.
// It is made before either thread uses it, since construction allocates.
template <typename T>
class SpscRing {
 public:
  explicit SpscRing(int slots) : slotCount_(std::max(slots, 1)), slots_(std::make_unique<T[]>(slotCount_)) {}
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  // Producer side; false (and nothing stored) when the ring is full.
  bool Push(const T& item) {
    return PushWith([&item](T& slot) { slot = item; });
  }

  // Producer side: builds the copy in its slot. A null `data` stores zero
  // bytes; a size outside 0..512 fails without storing anything.
  bool Push(int32_t sampleOffset, int32_t size, const uint8_t* data)
    requires std::is_same_v<T, SysExCopy>
  {
    if (size < 0 || size > SysExCopy::kMaxSize) return false;
    return PushWith([=](SysExCopy& slot) {
      slot.sampleOffset = sampleOffset;
      slot.size = size;
      const int32_t copied = data ? size : 0;
      if (copied > 0) std::memcpy(slot.data, data, copied);
      std::memset(slot.data + copied, 0, SysExCopy::kMaxSize - copied);
    });
  }

  // Consumer side; false when the ring is empty.
  bool Pop(T& out) {
    const int read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire)) return false;
    out = slots_[read];
    read_.store(Next(read), std::memory_order_release);
    return true;
  }

  // Either side: the elements waiting, as seen at the moment of the call.
  int Count() const {
    const int difference = write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    return difference < 0 ? difference + slotCount_ : difference;
  }

  int SlotCount() const { return slotCount_; }

 private:
  // Keeps the two indices on separate cache lines so the threads do not
  // invalidate each other's line on every operation.
  static constexpr std::size_t kCacheLine = 64;

  int Next(int index) const { return index + 1 == slotCount_ ? 0 : index + 1; }

  template <typename Fill>
  bool PushWith(Fill fill) {
    const int write = write_.load(std::memory_order_relaxed);
    const int next = Next(write);
    if (next == read_.load(std::memory_order_acquire)) return false;
    fill(slots_[write]);
    write_.store(next, std::memory_order_release);
    return true;
  }

  const int slotCount_;
  const std::unique_ptr<T[]> slots_;
  alignas(kCacheLine) std::atomic<int> write_{0};
  alignas(kCacheLine) std::atomic<int> read_{0};
};

}  // namespace plugkit
