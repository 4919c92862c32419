/*
 * Provides timers, posted tasks and descriptor watches on top of a CLAP host's timer and
 * descriptor extensions. Requests made before Start are held in the maps and registered by it;
 * later ones go to the host at once. OnTimer and OnFd translate the host's ids and descriptors
 * back to entries and call them. Watches the host does not take are polled from one shared host
 * timer. Posted tasks use the same path, through a watch on the queue's own descriptor.
 */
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

const clap_host_posix_fd_support_t* FdSupportOf(const clap_host_t* host) {
  const auto* found = static_cast<const clap_host_posix_fd_support_t*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
  return found && found->register_fd && found->modify_fd && found->unregister_fd ? found : nullptr;
}

std::uint32_t FlagsOf(unsigned events) {
  // Errors are requested whatever the caller asked for, so a watch hears of a broken descriptor.
  std::uint32_t flags = CLAP_POSIX_FD_ERROR;
  if (events & UiScheduler::kFdReadable) flags |= CLAP_POSIX_FD_READ;
  if (events & UiScheduler::kFdWritable) flags |= CLAP_POSIX_FD_WRITE;
  return flags;
}

unsigned EventsOf(std::uint32_t flags) {
  unsigned events = 0;
  if (flags & CLAP_POSIX_FD_READ) events |= UiScheduler::kFdReadable;
  if (flags & CLAP_POSIX_FD_WRITE) events |= UiScheduler::kFdWritable;
  if (flags & CLAP_POSIX_FD_ERROR) events |= UiScheduler::kFdError;
  return events;
}

}  // namespace

ClapHostScheduler::ClapHostScheduler(const clap_host_t* host) : host_(host) {
  if (posted_.Fd() >= 0) {
    // Start has not run yet, so this watch is merely stored and reaches the host together with the
    // others.
    WatchFd(posted_.Fd(), kFdReadable, [this](unsigned) { posted_.RunPosted(); });
  }
}

ClapHostScheduler::~ClapHostScheduler() {
  posted_.Clear();
  for (auto& [id, tick] : ticks_) {
    // A valid host id exists only if RegisterTick got it through timers_, so timers_ is not null
    // here.
    if (tick.hostId != CLAP_INVALID_ID) timers_->unregister_timer(host_, tick.hostId);
  }
  ticks_.clear();
  for (const auto& [id, watch] : watches_) {
    if (watch.hostWatched) fds_->unregister_fd(host_, watch.fd);
  }
  watches_.clear();
  // With watches_ already empty, this finds nothing left to poll and unregisters the shared timer.
  UpdatePollTimer();
}

void ClapHostScheduler::Start() {
  // A second call does nothing. Without a usable host started_ stays false, so requests go on
  // being held rather than refused.
  if (started_ || !host_ || !host_->get_extension) {
    return;
  }
  started_ = true;
  timers_ = TimerSupportOf(host_);
  fds_ = FdSupportOf(host_);
  for (auto& [id, tick] : ticks_) RegisterTick(tick);
  for (auto& [id, watch] : watches_) RegisterWatch(watch);
  UpdatePollTimer();
}

void ClapHostScheduler::RegisterTick(Tick& tick) {
  clap_id hostId = CLAP_INVALID_ID;
  if (timers_ && timers_->register_timer(host_, static_cast<std::uint32_t>(tick.intervalMs), &hostId)) {
    tick.hostId = hostId;
  }
}

void ClapHostScheduler::RegisterWatch(Watch& watch) {
  // A refusal is not an error here: hostWatched stays false, which hands the watch to PollWatches.
  watch.hostWatched = fds_ && fds_->register_fd(host_, watch.fd, FlagsOf(watch.events));
}

UiScheduler::TimerId ClapHostScheduler::StartRepeating(int intervalMs, TickFunction tick) {
  // Before Start it is not yet known whether the host has timers, so the request is accepted;
  // afterwards a host without them means failure.
  if (intervalMs < 1 || tick == nullptr || (started_ && !timers_)) return 0;
  TimerId id = ++lastTimerId_;
  // 0 tells the caller that starting failed, so the counter steps over it after wrapping.
  if (id == 0) id = ++lastTimerId_;
  Tick& added = ticks_.emplace(id, Tick{intervalMs, tick}).first->second;
  if (started_) {
    RegisterTick(added);
    if (added.hostId == CLAP_INVALID_ID) {
      ticks_.erase(id);
      return 0;
    }
  }
  return id;
}

void ClapHostScheduler::StopRepeating(TimerId id) {
  const auto found = ticks_.find(id);
  if (found == ticks_.end()) return;
  const clap_id hostId = found->second.hostId;
  // The host id is copied and the entry removed before the host is called, so anything that call
  // triggers finds the timer already gone.
  ticks_.erase(found);
  if (hostId != CLAP_INVALID_ID) timers_->unregister_timer(host_, hostId);
}

void ClapHostScheduler::OnTimer(clap_id timerId) {
  if (timerId == CLAP_INVALID_ID) return;
  // The polling timer has no entry in ticks_, so it must be recognised before the search.
  if (timerId == pollTimer_) {
    PollWatches();
    return;
  }
  for (const auto& [id, tick] : ticks_) {
    if (tick.hostId == timerId) {
      // The tick may stop its own timer and so erase the entry being visited; hence the copy, and
      // the return straight after the call.
      const TickFunction function = tick.tick;
      function(*this, id);
      return;
    }
  }
}

void ClapHostScheduler::Post(std::function<void()> task) { posted_.Post(std::move(task)); }

UiScheduler::WatchId ClapHostScheduler::WatchFd(int fd, unsigned events, FdCallback callback) {
  if (fd < 0 || !callback || (started_ && !fds_ && !timers_)) return 0;
  for (const auto& [id, watch] : watches_) {
    // The host names a watch by its descriptor alone, so two watches on one descriptor could not
    // be told apart in OnFd or when unregistering.
    if (watch.fd == fd) return 0;
  }
  WatchId id = ++lastWatchId_;
  if (id == 0) id = ++lastWatchId_;
  Watch& added = watches_.emplace(id, Watch{fd, events, std::make_shared<FdCallback>(std::move(callback))}).first->second;
  if (started_) {
    RegisterWatch(added);
    UpdatePollTimer();
    // Fails only when neither route works: the host did not take the descriptor and no polling
    // timer is running.
    if (!added.hostWatched && pollTimer_ == CLAP_INVALID_ID) {
      watches_.erase(id);
      return 0;
    }
  }
  return id;
}

void ClapHostScheduler::ChangeFdWatch(WatchId id, unsigned events) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  found->second.events = events;
  // A polled watch needs no such call, as PollWatches reads the stored events on each round.
  if (found->second.hostWatched) fds_->modify_fd(host_, found->second.fd, FlagsOf(events));
}

void ClapHostScheduler::StopFdWatch(WatchId id) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  // Copied because the descriptor is still needed after the entry is erased.
  const Watch watch = found->second;
  watches_.erase(found);
  if (watch.hostWatched) fds_->unregister_fd(host_, watch.fd);
  UpdatePollTimer();
}

void ClapHostScheduler::OnFd(int fd, std::uint32_t flags) {
  for (const auto& [id, watch] : watches_) {
    if (watch.fd == fd) {
      // Events not asked for are masked out, except errors: read and write flags on a watch for
      // kFdReadable alone deliver just kFdReadable.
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
  // Readiness is gathered before any callback runs, since callbacks may add or stop watches.
  // Dispatch looks each id up again, so a watch stopped by an earlier callback is skipped.
  std::vector<std::pair<WatchId, unsigned>> ready;
  for (const auto& [id, watch] : watches_) {
    if (!watch.hostWatched) {
      if (const unsigned events = ReadyFdEvents(watch.fd, watch.events)) ready.emplace_back(id, events);
    }
  }
  for (const auto& [id, events] : ready) Dispatch(id, events);
}

// Keeps at most one host timer for all polled watches, needed while the scheduler is started and
// at least one watch is not host-watched. Call it after any change to watches_ or hostWatched,
// otherwise polled watches go unserved or the timer runs for nothing.
void ClapHostScheduler::UpdatePollTimer() {
  bool polled = false;
  for (const auto& [id, watch] : watches_) polled = polled || !watch.hostWatched;
  polled = polled && started_;
  if (polled && pollTimer_ == CLAP_INVALID_ID && timers_) {
    clap_id hostId = CLAP_INVALID_ID;
    if (timers_->register_timer(host_, kFdPollIntervalMs, &hostId)) pollTimer_ = hostId;
  } else if (!polled && pollTimer_ != CLAP_INVALID_ID) {
    const clap_id hostId = pollTimer_;
    // Cleared before the host is called, so an OnTimer arriving during that call no longer matches
    // the polling timer.
    pollTimer_ = CLAP_INVALID_ID;
    timers_->unregister_timer(host_, hostId);
  }
}

}  // namespace platform
