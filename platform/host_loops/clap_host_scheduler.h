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
// the host offers it with every function). Made with the instance, it asks
// the host for nothing until Start, which the plug-in's init calls (a
// plug-in may not call its host before): what is started before waits
// until then. Without descriptor support the watched descriptors are
// polled from a host timer every kFdPollIntervalMs; without timer support
// nothing ticks, and descriptors are watched only with descriptor support.
// Posted tasks run from a watched eventfd. Main thread, except Post.
//
// The plug-in's own "clap.timer-support" and "clap.posix-fd-support"
// extensions forward to OnTimer and OnFd:
//   create_plugin:  ClapHostScheduler scheduler{host};  (services.uiScheduler)
//   init:           scheduler.Start();
//   on_timer:       scheduler.OnTimer(timerId);
//   on_fd:          scheduler.OnFd(fd, flags);
class ClapHostScheduler final : public UiScheduler {
 public:
  static constexpr int kFdPollIntervalMs = 10;

  // host outlives the scheduler.
  explicit ClapHostScheduler(const clap_host_t* host);
  // Unregisters every timer and descriptor with the host.
  ~ClapHostScheduler() override;
  ClapHostScheduler(const ClapHostScheduler&) = delete;
  ClapHostScheduler& operator=(const ClapHostScheduler&) = delete;

  // Looks up the host's extensions and registers what waits; from the
  // plug-in's init. Later calls do nothing.
  void Start();
  void OnTimer(clap_id timerId);
  void OnFd(int fd, std::uint32_t flags);

  bool HasTimerSupport() const { return timers_ != nullptr; }
  bool HasFdSupport() const { return fds_ != nullptr; }

  // After Start: 0 without timer support.
  TimerId StartRepeating(int intervalMs, TickFunction tick) override;
  void StopRepeating(TimerId id) override;
  void Post(std::function<void()> task) override;
  // After Start: 0 when neither the host nor a timer can watch fd. One
  // watch per descriptor.
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override;
  void ChangeFdWatch(WatchId id, unsigned events) override;
  void StopFdWatch(WatchId id) override;

 private:
  struct Tick {
    int intervalMs;
    TickFunction tick;
    clap_id hostId = CLAP_INVALID_ID;  // while registered
  };
  struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
    // Registered with the host; otherwise polled once started.
    bool hostWatched = false;
  };

  void RegisterTick(Tick& tick);
  void RegisterWatch(Watch& watch);
  void PollWatches();
  void UpdatePollTimer();
  void Dispatch(WatchId id, unsigned ready);

  const clap_host_t* const host_;
  bool started_ = false;
  const clap_host_timer_support_t* timers_ = nullptr;
  const clap_host_posix_fd_support_t* fds_ = nullptr;
  TimerId lastTimerId_ = 0;
  WatchId lastWatchId_ = 0;
  std::map<TimerId, Tick> ticks_;
  std::map<WatchId, Watch> watches_;
  // The host timer that polls descriptors the host does not watch.
  clap_id pollTimer_ = CLAP_INVALID_ID;
  PostedTasks posted_;
};

}  // namespace platform
