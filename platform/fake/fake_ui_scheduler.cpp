#include "platform/fake/fake_ui_scheduler.h"

#include <algorithm>
#include <utility>

namespace platform {

UiScheduler::TimerId FakeUiScheduler::StartRepeating(int intervalMs, TickFunction tick) {
  if (refuseStarts_ || intervalMs < 1 || tick == nullptr) return 0;
  const TimerId id = ++lastId_;
  timers_.emplace(id, Repeating{intervalMs, tick, nowMs_ + intervalMs});
  return id;
}

void FakeUiScheduler::StopRepeating(TimerId id) {
  ++stopCalls_;
  timers_.erase(id);
}

void FakeUiScheduler::Post(std::function<void()> task) { tasks_.push_back(std::move(task)); }

void FakeUiScheduler::AdvanceBy(int ms) {
  const std::int64_t targetMs = nowMs_ + ms;
  for (;;) {
    // Looked up afresh each time: a tick may start or stop timers.
    const auto due = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.dueMs < b.second.dueMs;
    });
    if (due == timers_.end() || due->second.dueMs > targetMs) break;
    const TimerId id = due->first;
    const TickFunction tick = due->second.tick;
    nowMs_ = std::max(nowMs_, due->second.dueMs);
    due->second.dueMs += due->second.intervalMs;
    tick(*this, id);
  }
  nowMs_ = std::max(nowMs_, targetMs);
}

int FakeUiScheduler::RunPostedTasks() {
  std::deque<std::function<void()>> batch;
  batch.swap(tasks_);
  for (auto& task : batch) task();
  return static_cast<int>(batch.size());
}

std::vector<UiScheduler::TimerId> FakeUiScheduler::RunningTimers() const {
  std::vector<TimerId> ids;
  for (const auto& [id, timer] : timers_) ids.push_back(id);
  return ids;
}

int FakeUiScheduler::IntervalOf(TimerId id) const {
  const auto found = timers_.find(id);
  return found == timers_.end() ? 0 : found->second.intervalMs;
}

}  // namespace platform
