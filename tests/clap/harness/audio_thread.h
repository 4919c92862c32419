#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace clapharness {

// The harness host's audio thread: one thread that runs each handed-over
// call and returns when it is done, so calls stay in the order the test
// makes them.
class AudioThread {
 public:
  AudioThread();
  ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  void Run(const std::function<void()>& call);
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* pending_ = nullptr;
  bool done_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace clapharness
