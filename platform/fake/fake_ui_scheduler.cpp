/*
 * Timers, posted tasks and descriptor watches sit in separate containers, and each is served by
 * its own call: AdvanceBy fires ticks, RunPostedTasks runs tasks, PollFds calls watch callbacks.
 * Registering something runs nothing by itself, and moving the clock neither runs tasks nor polls
 * descriptors. Timers live in simulated time alone, while descriptors are real ones handed to
 * poll(). All three loops allow the code they call to add or remove entries.
 */
#include "platform/fake/fake_ui_scheduler.h"

#include <poll.h>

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
      // Among equal due times min_element keeps the first, and the map is ordered by id, so the
      // timer started earlier wins.
      return a.second.dueMs < b.second.dueMs;
    });
    // With one 10 ms timer started at 0, AdvanceBy(25) ticks at 10 and 20, then stops here with 30
    // still due.
    if (due == timers_.end() || due->second.dueMs > targetMs) break;
    const TimerId id = due->first;
    const TickFunction tick = due->second.tick;
    nowMs_ = std::max(nowMs_, due->second.dueMs);
    // Moved on before the tick runs, so a nested AdvanceBy does not fire this same tick again, and
    // so the entry is not touched after a tick that may erase it.
    due->second.dueMs += due->second.intervalMs;
    tick(*this, id);
  }
  // A nested AdvanceBy may already have passed the target: if the tick at 10 within AdvanceBy(20)
  // advances by 50, the clock stays at 60.
  nowMs_ = std::max(nowMs_, targetMs);
}

int FakeUiScheduler::RunPostedTasks() {
  std::deque<std::function<void()>> batch;
  // Tasks posted by the batch land in the emptied queue and wait for the next call, so a task that
  // posts itself again cannot loop forever here.
  batch.swap(tasks_);
  for (auto& task : batch) task();
  return static_cast<int>(batch.size());
}

UiScheduler::WatchId FakeUiScheduler::WatchFd(int fd, unsigned events, FdCallback callback) {
  if (refuseStarts_ || fd < 0 || !callback) return 0;
  const WatchId id = ++lastWatchId_;
  watches_.emplace(id, Watch{fd, events, std::make_shared<FdCallback>(std::move(callback))});
  return id;
}

void FakeUiScheduler::ChangeFdWatch(WatchId id, unsigned events) {
  const auto found = watches_.find(id);
  if (found != watches_.end()) found->second.events = events;
}

void FakeUiScheduler::StopFdWatch(WatchId id) { watches_.erase(id); }

int FakeUiScheduler::PollFds(int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  for (const auto& [id, watch] : watches_) {
    short wanted = 0;
    if (watch.events & kFdReadable) wanted |= POLLIN;
    if (watch.events & kFdWritable) wanted |= POLLOUT;
    fds.push_back(pollfd{watch.fd, wanted, 0});
    ids.push_back(id);
  }
  // With nothing watched this returns at once instead of waiting out the timeout; a timeout and a
  // failed poll both count as no calls.
  if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
  int called = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    unsigned ready = 0;
    if (fds[i].revents & POLLIN) ready |= kFdReadable;
    if (fds[i].revents & POLLOUT) ready |= kFdWritable;
    // poll() reports these conditions whether or not they were asked for, so a watch can get
    // kFdError without requesting it.
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= kFdError;
    // A callback before this one may have stopped it.
    const auto found = watches_.find(ids[i]);
    if (ready == 0 || found == watches_.end()) continue;
    // Holding a share keeps the callable alive when the callback stops its own watch.
    const std::shared_ptr<FdCallback> callback = found->second.callback;
    (*callback)(ready);
    ++called;
  }
  return called;
}

unsigned FakeUiScheduler::WatchedEvents(WatchId id) const {
  const auto found = watches_.find(id);
  return found == watches_.end() ? 0 : found->second.events;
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
