#pragma once

#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/host_loops/clap_posix_fd_support.h"
#include "platform/host_loops/posted_tasks.h"
#include "platform/ui_scheduler.h"

namespace platform {

// The UiScheduler of one CLAP plug-in instance, over its host's
// "clap.timer-support" and "clap.posix-fd-support" (each counts only when
// the host offers it with every function). Without descriptor support the
// watched descriptors are polled from a host timer every
// kFdPollIntervalMs; without timer support nothing ticks, and descriptors
// are watched only with descriptor support. Posted tasks run from a watched
// eventfd. Main thread, except Post.
//
// The plug-in's own "clap.timer-support" and "clap.posix-fd-support"
// extensions forward to OnTimer and OnFd.
class ClapHostScheduler final : public UiScheduler {
 public:
  static constexpr int kFdPollIntervalMs = 10;

  // host outlives the scheduler.
  explicit ClapHostScheduler(const clap_host_t* host);
  // Unregisters every timer and descriptor with the host.
  ~ClapHostScheduler() override;
  ClapHostScheduler(const ClapHostScheduler&) = delete;
  ClapHostScheduler& operator=(const ClapHostScheduler&) = delete;

  void OnTimer(clap_id timerId);
  void OnFd(int fd, std::uint32_t flags);

  bool HasTimerSupport() const { return timers_ != nullptr; }
  bool HasFdSupport() const { return fds_ != nullptr; }

  TimerId StartRepeating(int intervalMs, TickFunction tick) override;
  void StopRepeating(TimerId id) override;
  void Post(std::function<void()> task) override;
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override;
  void ChangeFdWatch(WatchId id, unsigned events) override;
  void StopFdWatch(WatchId id) override;

 private:
  struct Tick {
    TimerId id;
    TickFunction tick;
  };
  struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
    // Registered with the host; otherwise polled.
    bool hostWatched;
  };

  void PollWatches();
  void UpdatePollTimer();
  void Dispatch(WatchId id, unsigned ready);

  const clap_host_t* const host_;
  const clap_host_timer_support_t* timers_ = nullptr;
  const clap_fd::HostPosixFdSupport* fds_ = nullptr;
  TimerId lastTimerId_ = 0;
  WatchId lastWatchId_ = 0;
  // By the host's timer id.
  std::map<clap_id, Tick> ticks_;
  std::map<WatchId, Watch> watches_;
  // The host timer that polls descriptors the host does not watch.
  clap_id pollTimer_ = CLAP_INVALID_ID;
  PostedTasks posted_;
  WatchId postedWatch_ = 0;
};

}  // namespace platform
