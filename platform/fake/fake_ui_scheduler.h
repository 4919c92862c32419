#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui_scheduler.h"

namespace platform {

// A UiScheduler whose clock, task queue and descriptor watches a test drives
// by hand, on the test's thread only. Ids are never reused.
class FakeUiScheduler final : public UiScheduler {
 public:
  TimerId StartRepeating(int intervalMs, TickFunction tick) override;
  void StopRepeating(TimerId id) override;
  void Post(std::function<void()> task) override;
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override;
  void ChangeFdWatch(WatchId id, unsigned events) override;
  void StopFdWatch(WatchId id) override;

  // Moves the clock on by ms, firing every tick that falls due on the way in
  // time order (equal times: the earlier started timer first). A tick may
  // call AdvanceBy again, as a nested loop would.
  void AdvanceBy(int ms);
  // Runs the tasks posted before the call, oldest first; returns how many ran.
  int RunPostedTasks();

  // Waits up to timeoutMs for a watched descriptor to become ready, then
  // calls the callbacks of every watch ready then, oldest first; returns how
  // many were called.
  int PollFds(int timeoutMs);

  // Makes StartRepeating and WatchFd fail (return 0) while set.
  void RefuseStarts(bool refuse) { refuseStarts_ = refuse; }

  std::int64_t NowMs() const { return nowMs_; }
  // Running timers, oldest first.
  std::vector<TimerId> RunningTimers() const;
  // 0 when id is not running.
  int IntervalOf(TimerId id) const;
  int StopCalls() const { return stopCalls_; }
  int PendingTasks() const { return static_cast<int>(tasks_.size()); }
  // The events a watch waits for; 0 when id is not running.
  unsigned WatchedEvents(WatchId id) const;
  int WatchCount() const { return static_cast<int>(watches_.size()); }

 private:
  struct Repeating {
    int intervalMs;
    TickFunction tick;
    std::int64_t dueMs;
  };

  struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
  };

  std::map<TimerId, Repeating> timers_;
  std::map<WatchId, Watch> watches_;
  WatchId lastWatchId_ = 0;
  std::deque<std::function<void()>> tasks_;
  TimerId lastId_ = 0;
  std::int64_t nowMs_ = 0;
  bool refuseStarts_ = false;
  int stopCalls_ = 0;
};

}  // namespace platform
