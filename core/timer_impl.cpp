/*
 * Starts and stops timers on a scheduler and routes each tick to the callback it belongs to.
 * Outside the lock, a timer is listed exactly while its id_ is nonzero: Bind lists it once the
 * scheduler has given an id, and StopTicks removes it. The destructor halts, so DispatchTick
 * cannot find a timer that is already gone.
 */
#include "core/timer_impl.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace plugkit {
namespace {

struct TimerList {
  std::recursive_mutex lock;
  std::vector<Timer_impl*> running;
};

// Built on first use, so timers launched while other statics are built find it.
TimerList& Timers() {
  static TimerList list;
  return list;
}

}  // namespace

Timer_impl::Timer_impl(Callback callback, int intervalMs)
    : callback_(std::make_shared<const Callback>(std::move(callback))), intervalMs_(intervalMs) {}

Timer_impl::~Timer_impl() { Halt(); }

void Timer_impl::Bind(platform::UiScheduler* scheduler) {
  TimerList& timers = Timers();
  std::lock_guard guard(timers.lock);
  // After a failed start id_ is still 0, so binding the same scheduler again tries once more.
  if (halted_ || (id_ != 0 && scheduler == scheduler_)) return;
  StopTicks();
  if (scheduler == nullptr) return;
  id_ = scheduler->StartRepeating(intervalMs_, &Timer_impl::DispatchTick);
  if (id_ == 0) return;
  scheduler_ = scheduler;
  timers.running.push_back(this);
}

void Timer_impl::Halt() {
  TimerList& timers = Timers();
  std::lock_guard guard(timers.lock);
  halted_ = true;
  StopTicks();
}

void Timer_impl::StopTicks() {
  if (id_ == 0) return;
  // Needs the old scheduler_ and id_, so both are cleared only at the end.
  scheduler_->StopRepeating(id_);
  TimerList& timers = Timers();
  const auto listed = std::find(timers.running.begin(), timers.running.end(), this);
  if (listed != timers.running.end()) timers.running.erase(listed);
  id_ = 0;
  scheduler_ = nullptr;
}

void Timer_impl::DispatchTick(platform::UiScheduler& scheduler, TimerId id) {
  TimerList& timers = Timers();
  std::lock_guard guard(timers.lock);
  const auto listed =
      std::find_if(timers.running.begin(), timers.running.end(),
                   [&](const Timer_impl* timer) { return timer->id_ == id && timer->scheduler_ == &scheduler; });
  if (listed == timers.running.end()) return;
  Timer_impl& timer = **listed;
  // The callback may destroy its timer, so nothing after the call may use timer; this local
  // reference keeps the callable alive until it returns.
  const std::shared_ptr<const Callback> callback = timer.callback_;
  if (*callback) (*callback)(timer);
}

}  // namespace plugkit
