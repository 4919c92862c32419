/*
 * Builds the timer unstarted and leaves starting it to Bind, which also handles a null scheduler.
 */
#include "core/timer.h"

#include "core/timer_impl.h"

namespace plugkit {

std::unique_ptr<Timer> Timer::Launch(Callback callback, int intervalMs, platform::UiScheduler* scheduler) {
  auto timer = std::make_unique<Timer_impl>(std::move(callback), intervalMs);
  timer->Bind(scheduler);
  return timer;
}

}  // namespace plugkit
