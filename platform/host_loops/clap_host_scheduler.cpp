#include "platform/host_loops/clap_host_scheduler.h"

#include <vector>

#include "platform/host_loops/fd_readiness.h"

namespace platform {
namespace {

// An extension counts only with every function it lists.
const clap_host_timer_support_t* TimerSupportOf(const clap_host_t* host) {
  const auto* found = static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
  return found && found->register_timer && found->unregister_timer ? found : nullptr;
}

const clap_fd::HostPosixFdSupport* FdSupportOf(const clap_host_t* host) {
  const auto* found = static_cast<const clap_fd::HostPosixFdSupport*>(host->get_extension(host, clap_fd::kExtensionId));
  return found && found->register_fd && found->modify_fd && found->unregister_fd ? found : nullptr;
}

std::uint32_t FlagsOf(unsigned events) {
  std::uint32_t flags = clap_fd::kError;
  if (events & UiScheduler::kFdReadable) flags |= clap_fd::kRead;
  if (events & UiScheduler::kFdWritable) flags |= clap_fd::kWrite;
  return flags;
}

unsigned EventsOf(std::uint32_t flags) {
  unsigned events = 0;
  if (flags & clap_fd::kRead) events |= UiScheduler::kFdReadable;
  if (flags & clap_fd::kWrite) events |= UiScheduler::kFdWritable;
  if (flags & clap_fd::kError) events |= UiScheduler::kFdError;
  return events;
}

}  // namespace

ClapHostScheduler::ClapHostScheduler(const clap_host_t* host) : host_(host) {
  if (host_ && host_->get_extension) {
    timers_ = TimerSupportOf(host_);
    fds_ = FdSupportOf(host_);
  }
  if (posted_.Fd() >= 0) {
    postedWatch_ = WatchFd(posted_.Fd(), kFdReadable, [this](unsigned) { posted_.RunPosted(); });
  }
}

ClapHostScheduler::~ClapHostScheduler() {
  posted_.Clear();
  for (const auto& [hostId, tick] : ticks_) timers_->unregister_timer(host_, hostId);
  ticks_.clear();
  for (const auto& [id, watch] : watches_) {
    if (watch.hostWatched) fds_->unregister_fd(host_, watch.fd);
  }
  watches_.clear();
  UpdatePollTimer();
}

UiScheduler::TimerId ClapHostScheduler::StartRepeating(int intervalMs, TickFunction tick) {
  if (!timers_ || intervalMs < 1 || tick == nullptr) return 0;
  clap_id hostId = CLAP_INVALID_ID;
  if (!timers_->register_timer(host_, static_cast<std::uint32_t>(intervalMs), &hostId) || hostId == CLAP_INVALID_ID) {
    return 0;
  }
  TimerId id = ++lastTimerId_;
  if (id == 0) id = ++lastTimerId_;
  ticks_[hostId] = Tick{id, tick};
  return id;
}

void ClapHostScheduler::StopRepeating(TimerId id) {
  for (auto it = ticks_.begin(); it != ticks_.end(); ++it) {
    if (it->second.id == id) {
      const clap_id hostId = it->first;
      ticks_.erase(it);
      timers_->unregister_timer(host_, hostId);
      return;
    }
  }
}

void ClapHostScheduler::OnTimer(clap_id timerId) {
  if (timerId == pollTimer_ && pollTimer_ != CLAP_INVALID_ID) {
    PollWatches();
    return;
  }
  const auto found = ticks_.find(timerId);
  if (found != ticks_.end()) {
    const Tick tick = found->second;
    tick.tick(*this, tick.id);
  }
}

void ClapHostScheduler::Post(std::function<void()> task) { posted_.Post(std::move(task)); }

UiScheduler::WatchId ClapHostScheduler::WatchFd(int fd, unsigned events, FdCallback callback) {
  if (fd < 0 || !callback) return 0;
  for (const auto& [id, watch] : watches_) {
    if (watch.fd == fd) return 0;
  }
  const bool hostWatched = fds_ && fds_->register_fd(host_, fd, FlagsOf(events));
  if (!hostWatched && !timers_) return 0;
  WatchId id = ++lastWatchId_;
  if (id == 0) id = ++lastWatchId_;
  watches_.emplace(id, Watch{fd, events, std::make_shared<FdCallback>(std::move(callback)), hostWatched});
  UpdatePollTimer();
  if (!hostWatched && pollTimer_ == CLAP_INVALID_ID) {
    watches_.erase(id);
    return 0;
  }
  return id;
}

void ClapHostScheduler::ChangeFdWatch(WatchId id, unsigned events) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  found->second.events = events;
  if (found->second.hostWatched) fds_->modify_fd(host_, found->second.fd, FlagsOf(events));
}

void ClapHostScheduler::StopFdWatch(WatchId id) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  const Watch watch = found->second;
  watches_.erase(found);
  if (watch.hostWatched) fds_->unregister_fd(host_, watch.fd);
  UpdatePollTimer();
}

void ClapHostScheduler::OnFd(int fd, std::uint32_t flags) {
  for (const auto& [id, watch] : watches_) {
    if (watch.fd == fd) {
      Dispatch(id, EventsOf(flags) & (watch.events | kFdError));
      return;
    }
  }
}

void ClapHostScheduler::Dispatch(WatchId id, unsigned ready) {
  const auto found = watches_.find(id);
  if (ready == 0 || found == watches_.end()) return;
  // Shared with the call, so that a watch stopped from its own callback
  // finishes on a live callable.
  const std::shared_ptr<FdCallback> callback = found->second.callback;
  (*callback)(ready);
}

void ClapHostScheduler::PollWatches() {
  std::vector<std::pair<WatchId, unsigned>> ready;
  for (const auto& [id, watch] : watches_) {
    if (!watch.hostWatched) {
      if (const unsigned events = ReadyFdEvents(watch.fd, watch.events)) ready.emplace_back(id, events);
    }
  }
  for (const auto& [id, events] : ready) Dispatch(id, events);
}

void ClapHostScheduler::UpdatePollTimer() {
  bool polled = false;
  for (const auto& [id, watch] : watches_) polled = polled || !watch.hostWatched;
  if (polled && pollTimer_ == CLAP_INVALID_ID && timers_) {
    clap_id hostId = CLAP_INVALID_ID;
    if (timers_->register_timer(host_, kFdPollIntervalMs, &hostId)) pollTimer_ = hostId;
  } else if (!polled && pollTimer_ != CLAP_INVALID_ID) {
    const clap_id hostId = pollTimer_;
    pollTimer_ = CLAP_INVALID_ID;
    timers_->unregister_timer(host_, hostId);
  }
}

}  // namespace platform
