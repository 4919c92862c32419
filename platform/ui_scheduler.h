#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Work on the UI thread: repeating ticks, posted tasks and file-descriptor
// watches. All keep running inside modal or nested loops that the UI thread
// runs, including loops run from a tick, a task or a watch.
class UiScheduler {
 public:
  // Identifies a repeating tick of this scheduler; 0 is never a running
  // one. Two schedulers may hand out the same ids.
  using TimerId = std::uint32_t;
  using TickFunction = void (*)(UiScheduler& scheduler, TimerId id);
  // Identifies a descriptor watch; 0 is never a running one.
  using WatchId = std::uint32_t;
  // What a watch waits for and what it found, as bits.
  enum FdEvent : unsigned {
    kFdReadable = 1,
    kFdWritable = 2,
    // An error or hang-up on the descriptor; always reported, asked or not.
    kFdError = 4,
  };
  // Gets the events found, never 0.
  using FdCallback = std::function<void(unsigned readyEvents)>;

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

  // Calls callback from the UI thread's loop whenever fd is ready for one
  // of events (level-triggered: again and again while it stays ready). One
  // watch per descriptor. The caller keeps fd open until it stops the
  // watch. Returns 0 when no watch could be set up. UI thread.
  virtual WatchId WatchFd(int fd, unsigned events, FdCallback callback) = 0;
  // Waits for other events from now on; an unknown id is ignored. UI thread.
  virtual void ChangeFdWatch(WatchId id, unsigned events) = 0;
  // No further callback of id begins once this returns, also when called
  // from that callback; an unknown id is ignored. UI thread.
  virtual void StopFdWatch(WatchId id) = 0;
};

}  // namespace platform
