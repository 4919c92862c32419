#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Tasks posted from any thread for a loop that can only watch descriptors:
// each post makes an eventfd readable, and the loop runs the tasks when it
// sees that.
class PostedTasks {
 public:
  PostedTasks();
  ~PostedTasks();
  PostedTasks(const PostedTasks&) = delete;
  PostedTasks& operator=(const PostedTasks&) = delete;

  // Readable while tasks wait; -1 when no eventfd could be made.
  int Fd() const { return fd_; }
  // Any thread.
  void Post(std::function<void()> task);
  // Runs the tasks posted before the call, oldest first. Loop thread.
  void RunPosted();
  // Drops the tasks waiting, outside the lock (what they hold may post).
  void Clear();

 private:
  const int fd_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace platform
