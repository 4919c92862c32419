/*
 * Passes tasks from any thread to the loop thread through a locked queue, with an eventfd as the
 * wake-up.
 */
#include "platform/host_loops/posted_tasks.h"

#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <utility>

namespace platform {

PostedTasks::PostedTasks() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PostedTasks::~PostedTasks() {
  Clear();
  if (fd_ >= 0) close(fd_);
}

void PostedTasks::Post(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    tasks_.push_back(std::move(task));
  }
  const uint64_t one = 1;
  if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}

void PostedTasks::RunPosted() {
  uint64_t count = 0;
  // Reset before the queue is taken: a post landing in between makes the descriptor readable again
  // and is not missed.
  if (fd_ >= 0) (void)!read(fd_, &count, sizeof count);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard guard(mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
}

void PostedTasks::Clear() {
  std::deque<std::function<void()>> dropped;
  // Declared after dropped, so it unlocks before the tasks are destroyed.
  std::lock_guard guard(mutex_);
  dropped.swap(tasks_);
}

}  // namespace platform
