/*
 * Runs a posted task in place on the main thread, or passes it through a locked queue that
 * RunQueued empties there.
 */
#include "clap/main_thread_tasks.h"

#include <utility>

#include "clap/clap_host_proxy.h"

namespace plugkit {

MainThreadTasks::MainThreadTasks(const ClapHostProxy& host) : host_(host) {}

void MainThreadTasks::Post(Task task) {
  if (host_.IsMainThread()) {
    task();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
  }
  // Asked after the push, so a callback that comes at once finds the task.
  host_.RequestCallback();
}

void MainThreadTasks::RunQueued() {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

int MainThreadTasks::QueuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(queue_.size());
}

}  // namespace plugkit
