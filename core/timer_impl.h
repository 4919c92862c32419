#pragma once

#include <memory>

#include "core/timer.h"
#include "platform/ui_scheduler.h"

namespace plugkit {

// A timer on the installed UI scheduler. Running timers are kept in one
// process-wide list under one re-entrant lock, which is held while a callback
// runs: a callback may launch and halt timers (its own included) and run
// nested loops that tick again, while Launch and Halt on other threads wait
// for it to return.
class Timer_impl final : public Timer {
 public:
  using TimerId = platform::UiScheduler::TimerId;

  Timer_impl(Callback callback, int intervalMs);
  ~Timer_impl() override;
  Timer_impl(const Timer_impl&) = delete;
  Timer_impl& operator=(const Timer_impl&) = delete;

  void Halt() override;

  // The scheduler's tick: runs the callback of the first listed timer with
  // this id; an id that is not listed does nothing.
  static void DispatchTick(TimerId id);

 private:
  friend class Timer;

  // Asks the installed scheduler for ticks and lists the timer when it gets
  // them; without a scheduler, or when it refuses, the timer stays idle.
  void Start();

  TimerId id_ = 0;  // 0 while not running
  // Shared so that a callback that destroys its own timer keeps running on
  // a live callable.
  std::shared_ptr<const Callback> callback_;
  int intervalMs_;
  platform::UiScheduler* scheduler_ = nullptr;  // the one that gave id_
};

}  // namespace plugkit
