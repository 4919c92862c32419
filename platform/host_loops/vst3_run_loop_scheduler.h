#pragma once

#include <map>
#include <memory>

#include "platform/host_loops/posted_tasks.h"
#include "platform/ui_scheduler.h"

namespace Steinberg::Linux {
class IRunLoop;
}

namespace platform {

// The UiScheduler of one VST3 plug-in instance over its host's Linux run
// loop, bound late: what is started while no run loop is bound waits, and
// moves along when the instance is bound to another run loop. The run loop
// reports only readable descriptors, so a watch that waits for writing is
// also polled from a timer every kWritePollIntervalMs. Posted tasks run from
// a watched eventfd. Main thread, except Post.
//
// The instance keeps one for its life (it is its services.uiScheduler) and
// binds it as run loops come and go:
//   IPlugView::attached:  frame's IRunLoop (queryInterface) -> Bind(runLoop)
//   IPlugView::removed:   Bind(hostContextRunLoop), nullptr when the host
//                         context offered none
class Vst3RunLoopScheduler final : public UiScheduler {
 public:
  static constexpr int kWritePollIntervalMs = 10;

  Vst3RunLoopScheduler();
  // Unbinds first.
  ~Vst3RunLoopScheduler() override;
  Vst3RunLoopScheduler(const Vst3RunLoopScheduler&) = delete;
  Vst3RunLoopScheduler& operator=(const Vst3RunLoopScheduler&) = delete;

  // Serves every tick, watch and posted task from runLoop (keeping a
  // reference to it) from now on; nullptr unbinds, as when the view that
  // gave the run loop is removed. Everything is unregistered from the run
  // loop bound before.
  void Bind(Steinberg::Linux::IRunLoop* runLoop);
  Steinberg::Linux::IRunLoop* BoundRunLoop() const { return runLoop_; }

  TimerId StartRepeating(int intervalMs, TickFunction tick) override;
  void StopRepeating(TimerId id) override;
  void Post(std::function<void()> task) override;
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override;
  void ChangeFdWatch(WatchId id, unsigned events) override;
  void StopFdWatch(WatchId id) override;

 private:
  class TimerHandler;
  class EventHandler;
  struct Tick {
    int intervalMs;
    TickFunction tick;
    TimerHandler* handler = nullptr;  // while registered
  };
  struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
    EventHandler* handler = nullptr;  // while registered
  };

  void OnTick(TimerId id);
  void OnFdIsSet(WatchId id);
  void PollWritableWatches();
  void Dispatch(WatchId id, unsigned ready);
  void RegisterTick(TimerId id, Tick& tick);
  void UnregisterTick(Tick& tick);
  void RegisterWatch(WatchId id, Watch& watch);
  void UnregisterWatch(Watch& watch);
  void UpdateWritePoll();

  Steinberg::Linux::IRunLoop* runLoop_ = nullptr;
  TimerId lastTimerId_ = 0;
  WatchId lastWatchId_ = 0;
  std::map<TimerId, Tick> ticks_;
  std::map<WatchId, Watch> watches_;
  // The timer that polls watches waiting for writing; registered while one
  // waits.
  TimerHandler* writePoll_ = nullptr;
  PostedTasks posted_;
};

}  // namespace platform
