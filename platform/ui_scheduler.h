#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Work on the UI thread: repeating ticks and posted tasks. Both keep running
// inside modal or nested loops that the UI thread runs, including loops run
// from a tick or a task.
class UiScheduler {
 public:
  // Identifies a repeating tick of this scheduler; 0 is never a running
  // one. Two schedulers may hand out the same ids.
  using TimerId = std::uint32_t;
  using TickFunction = void (*)(UiScheduler& scheduler, TimerId id);

  virtual ~UiScheduler() = default;

  // Calls tick(*this, id) every intervalMs on the thread that asked, from
  // its event loop, until StopRepeating(id). Returns 0 when no tick could
  // be set up (intervalMs below 1 included).
  virtual TimerId StartRepeating(int intervalMs, TickFunction tick) = 0;
  // No further tick of `id` begins once this returns; an unknown id is
  // ignored.
  virtual void StopRepeating(TimerId id) = 0;
  // Runs the task later on the UI thread; may be called from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace platform
