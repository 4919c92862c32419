#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Work on the UI thread: repeating ticks and posted tasks. Both keep running
// inside modal or nested loops that the UI thread runs, including loops run
// from a tick or a task.
class UiScheduler {
 public:
  // Identifies a repeating tick; 0 is never a running one.
  using TimerId = std::uint32_t;
  using TickFunction = void (*)(TimerId id);

  virtual ~UiScheduler() = default;

  // Calls tick(id) every intervalMs on the thread that asked, from its event
  // loop, until StopRepeating(id). Returns 0 when no tick could be set up
  // (intervalMs below 1 included).
  virtual TimerId StartRepeating(int intervalMs, TickFunction tick) = 0;
  // No further tick of `id` begins once this returns; an unknown id is
  // ignored.
  virtual void StopRepeating(TimerId id) = 0;
  // Runs the task later on the UI thread; may be called from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

// The scheduler of this process, installed by the deliverable at start-up
// (standalone: its GLib loop; plug-ins: the host's run loop). The installer
// keeps it alive for as long as it is installed and until every tick it
// started has been stopped.
void InstallUiScheduler(UiScheduler* scheduler);
// nullptr when none is installed.
UiScheduler* CurrentUiScheduler();

}  // namespace platform
