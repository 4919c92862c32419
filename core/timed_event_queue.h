#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <utility>

#include "core/malloc_allocator.h"

namespace plugkit {

// Events for a host in ascending sampleOffset order (equal offsets keep their
// insertion order), used by one thread at a time: the audio thread while
// the host processes, and Reserve, which allocates, while it does not. The
// consumer reads Next(), then Take()s it; taken entries are removed by
// Advance or when room is needed. Insert allocates only when the queue is
// full.
template <typename T, typename Allocator = MallocAllocator>
class TimedEventQueue {
  static_assert(std::is_trivially_copyable_v<T>, "entries are moved by memory copies and reallocation");

 public:
  // Allocates `initialEntries` entries, which is also the growth step (0:
  // never grows). When that allocation fails the queue starts empty and
  // allocates on the first Insert.
  explicit TimedEventQueue(int initialEntries, Allocator allocator = Allocator())
      : allocator_(std::move(allocator)), growBy_(std::max(initialEntries, 0)) {
    if (growBy_ > 0) Resize(growBy_);
  }
  ~TimedEventQueue() { allocator_.Free(items_); }
  TimedEventQueue(const TimedEventQueue&) = delete;
  TimedEventQueue& operator=(const TimedEventQueue&) = delete;

  // Drops the item when the queue is full and cannot grow.
  void Insert(const T& item) {
    // A copy first: the item may live in this queue's own storage.
    const T entry = item;
    if (count_ >= capacity_) {
      if (front_ > 0) {
        RemoveTaken();
      } else if (growBy_ == 0 || capacity_ > INT_MAX - growBy_ ||
                 !Resize(capacity_ + growBy_ - capacity_ % growBy_)) {
        return;
      }
    }
    T* const end = items_ + count_;
    T* position = end;
    if (front_ < count_ && entry.sampleOffset < end[-1].sampleOffset) {
      position = std::upper_bound(items_ + front_, end, entry.sampleOffset,
                                  [](int32_t offset, const T& e) { return offset < e.sampleOffset; });
      std::copy_backward(position, end, end + 1);
    }
    *position = entry;
    ++count_;
  }

  // Makes the growth step n entries rounded up to whole 4096-byte pages and
  // sizes the storage to it (or to the queued entries, rounded the same way,
  // when more are queued). n < 1 changes nothing. A failed reallocation keeps
  // the old storage. Returns the capacity afterwards.
  int Reserve(int n) {
    if (n < 1) return capacity_;
    RemoveTaken();
    growBy_ = RoundUpToPages(n);
    const int wanted = count_ > growBy_ ? RoundUpToPages(count_) : growBy_;
    if (wanted != capacity_) Resize(wanted);
    return capacity_;
  }

  // End of a block: removes the taken entries and moves the rest nFrames earlier.
  void Advance(int nFrames) {
    RemoveTaken();
    for (int i = 0; i < count_; ++i) items_[i].sampleOffset -= nFrames;
  }

  // The first pending entry, or null when nothing is pending.
  const T* Next() const { return front_ < count_ ? items_ + front_ : nullptr; }
  void Take() {
    if (front_ < count_) ++front_;
  }

  int PendingCount() const { return count_ - front_; }
  int Capacity() const { return capacity_; }
  int GrowBy() const { return growBy_; }

 private:
  static constexpr int kPageBytes = 4096;
  // The smallest number of entries that fills whole pages.
  static constexpr int kPageEntries = kPageBytes / std::gcd(kPageBytes, static_cast<int>(sizeof(T)));

  static int RoundUpToPages(int n) {
    constexpr int kLargest = INT_MAX / kPageEntries * kPageEntries;
    return n > kLargest ? kLargest : (n + kPageEntries - 1) / kPageEntries * kPageEntries;
  }

  void RemoveTaken() {
    if (front_ == 0) return;
    std::copy(items_ + front_, items_ + count_, items_);
    count_ -= front_;
    front_ = 0;
  }

  bool Resize(int entries) {
    void* block = allocator_.Reallocate(items_, static_cast<std::size_t>(entries) * sizeof(T));
    if (block == nullptr) return false;
    items_ = static_cast<T*>(block);
    capacity_ = entries;
    return true;
  }

  [[no_unique_address]] Allocator allocator_;
  T* items_ = nullptr;
  int capacity_ = 0;
  int growBy_;
  int front_ = 0;
  int count_ = 0;
};

}  // namespace plugkit
