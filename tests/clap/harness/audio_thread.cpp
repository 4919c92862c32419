/*
 * Hands one call at a time to a worker thread and blocks the caller until it has run. One
 * condition variable serves both directions, so each side waits on its own predicate and wakes are
 * sent to all.
 */
#include "tests/clap/harness/audio_thread.h"

namespace clapharness {

AudioThread::AudioThread() : thread_([this] { Loop(); }) {}

AudioThread::~AudioThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AudioThread::Run(const std::function<void()>& call) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the address is kept, which is enough because Run does not return before the call has
  // finished.
  pending_ = &call;
  done_ = false;
  wake_.notify_all();
  wake_.wait(lock, [this] { return done_; });
}

void AudioThread::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || pending_ != nullptr; });
    if (pending_ == nullptr) return;
    const std::function<void()>* call = pending_;
    pending_ = nullptr;
    // Runs unlocked, so the call does not hold the mutex while it works.
    lock.unlock();
    (*call)();
    lock.lock();
    done_ = true;
    wake_.notify_all();
  }
}

}  // namespace clapharness
