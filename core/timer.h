#pragma once

#include <functional>
#include <memory>

namespace platform {
class UiScheduler;
}  // namespace platform

namespace plugkit {

// A periodic timer whose callback runs on the UI thread of the scheduler it
// is bound to, also inside modal loops. A timer may be launched before its
// scheduler exists (a plug-in's host gives one only later) and bound when
// it arrives; it ticks from then on. Launch, Bind and Halt belong on the UI
// thread, since they start and stop the scheduler's timers; one called
// elsewhere waits while a tick's callback runs, so Halt never returns with
// its callback still running.
class Timer {
 public:
  using Callback = std::function<void(Timer&)>;

  // Starts ticking every intervalMs on scheduler, or waits for Bind when
  // scheduler is nullptr. The timer is returned even when it could not be
  // started; it then ticks only after a Bind that starts it.
  static std::unique_ptr<Timer> Launch(Callback callback, int intervalMs, platform::UiScheduler* scheduler);

  virtual ~Timer() = default;
  // Moves the ticks to scheduler: those on the previous one stop first.
  // nullptr stops them and waits for the next Bind. Binding the scheduler
  // that already ticks it changes nothing; a halted timer stays halted.
  virtual void Bind(platform::UiScheduler* scheduler) = 0;
  // Stops the ticks for good; halting a halted timer does nothing.
  virtual void Halt() = 0;
};

}  // namespace plugkit
