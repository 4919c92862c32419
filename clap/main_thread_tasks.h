#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace plugkit {

class ClapHostProxy;

// Work that must run on the host's main thread. A task posted on the main
// thread (as the host's thread-check tells) runs at once; any other is
// queued and the host is asked for a callback, in which the queue is
// drained. The lock guards only the queue: it is released before the host
// is called and before a task runs, so a host that calls back at once, or a
// task that posts again, does not deadlock. Not for the audio thread: a post
// allocates and locks.
class MainThreadTasks {
 public:
  using Task = std::function<void()>;

  explicit MainThreadTasks(const ClapHostProxy& host);

  // Any thread but the audio thread.
  void Post(Task task);
  // Main thread: runs the queued tasks one at a time in their order,
  // including tasks queued while it runs.
  void RunQueued();
  // Any thread: read under the lock.
  int QueuedCount() const;

 private:
  const ClapHostProxy& host_;
  mutable std::mutex mutex_;
  std::deque<Task> queue_;
};

}  // namespace plugkit
