#pragma once

#include <memory>

#include "core/timer.h"
#include "platform/ui_scheduler.h"

namespace plugkit {

// A timer on a UI scheduler. Running timers are kept in one process-wide
// list under one re-entrant lock, which is held while a callback runs: a
// callback may launch, bind and halt timers (its own included) and run
// nested loops that tick again, while Launch, Bind and Halt on other threads
// wait for it to return. Each running timer is listed with the scheduler
// that ticks it, so ticks of several schedulers never reach each other's
// timers.
class Timer_impl final : public Timer {
 public:
  using TimerId = platform::UiScheduler::TimerId;

  Timer_impl(Callback callback, int intervalMs);
  ~Timer_impl() override;
  Timer_impl(const Timer_impl&) = delete;
  Timer_impl& operator=(const Timer_impl&) = delete;

  void Bind(platform::UiScheduler* scheduler) override;
  void Halt() override;

  // A scheduler's tick: runs the callback of the listed timer that this
  // scheduler ticks with this id; a tick for none does nothing.
  static void DispatchTick(platform::UiScheduler& scheduler, TimerId id);

 private:
  // Stops the ticks and takes the timer off the list; the caller holds the
  // list's lock.
  void StopTicks();

  TimerId id_ = 0;  // 0 while not running
  platform::UiScheduler* scheduler_ = nullptr;  // the one that gave id_
  bool halted_ = false;
  // Shared so that a callback that destroys its own timer keeps running on
  // a live callable.
  std::shared_ptr<const Callback> callback_;
  int intervalMs_;
};

}  // namespace plugkit
