#pragma once

#include <functional>

#include "platform/remote/watched_fd.h"
#include "platform/ui_scheduler.h"

namespace platform {

// A timer as a descriptor, so that it needs nothing of a UiScheduler but a
// watch: fired runs from the scheduler's loop each time it expires (once
// for several expirations a busy loop let pass), and must not destroy the
// timer. Stopped until started. UI thread only.
class DescriptorTimer {
 public:
  DescriptorTimer(UiScheduler& scheduler, std::function<void()> fired);
  DescriptorTimer(const DescriptorTimer&) = delete;
  DescriptorTimer& operator=(const DescriptorTimer&) = delete;

  // False when no timer could be set up: it never fires then.
  bool Valid() const { return timer_.IsOpen(); }
  // Fires every intervalMs from now on.
  void Every(int intervalMs);
  // Fires once, after delayMs (at least 1).
  void Once(int delayMs);
  void Stop();
  // Stops for good and gives the watch back, so that the scheduler may go.
  void Close();

 private:
  void Arm(int firstMs, int intervalMs);
  void OnReadable();

  const std::function<void()> fired_;
  WatchedFd timer_;
};

// Milliseconds of the monotonic clock.
long MonotonicNowMs();

}  // namespace platform
