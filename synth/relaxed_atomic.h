#pragma once

#include <atomic>

// A value written on one thread and read on another without a lock: an
// atomic whose plain reads and assignments are relaxed. On x86-64 these are
// ordinary loads and stores, so an engine setting costs nothing over a plain
// field, and the sharing stays well defined. Writers that must order their
// store against other atomics (the parameter mapping) use store() with an
// explicit order.
template <typename T>
class RelaxedAtomic {
 public:
  static_assert(std::atomic<T>::is_always_lock_free, "the audio thread must never wait for it");

  constexpr RelaxedAtomic() = default;
  constexpr RelaxedAtomic(T value) : value_(value) {}  // NOLINT: reads as the plain value it replaces
  RelaxedAtomic(const RelaxedAtomic&) = delete;
  RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

  operator T() const { return value_.load(std::memory_order_relaxed); }  // NOLINT
  // Returns the value, as std::atomic does, so assignments chain.
  T operator=(T value) {
    value_.store(value, std::memory_order_relaxed);
    return value;
  }

  T load(std::memory_order order = std::memory_order_relaxed) const { return value_.load(order); }
  void store(T value, std::memory_order order = std::memory_order_relaxed) { value_.store(value, order); }

 private:
  std::atomic<T> value_{};
};
