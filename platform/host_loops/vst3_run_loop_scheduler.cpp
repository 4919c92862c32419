/*
 * Registers ticks and descriptor watches with whichever run loop Bind was last given, and keeps
 * them in maps of its own so that they outlast any one loop. Each registration is a counted
 * handler object; those of ticks and watches carry an id, not a pointer to the entry. A host call
 * goes through Forward to OnTick, OnFdIsSet or PollWritableWatches, and the id is looked up before
 * a callback runs, so a stopped one is skipped. An entry's handler is set only while a run loop is
 * bound, which is why Bind clears the old handlers before it replaces runLoop_.
 */
#include "platform/host_loops/vst3_run_loop_scheduler.h"

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/host_loops/fd_readiness.h"

namespace platform {

using Steinberg::FUnknown;
using Steinberg::FUnknownPrivate::iidEqual;
using Steinberg::kNoInterface;
using Steinberg::kResultOk;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;

// A reference-counted handler object for the run loop. The host may hold it
// past its unregistration: then it forwards nothing.
template <class Interface>
class HandlerBase : public Interface {
 public:
  explicit HandlerBase(std::function<void()> forward) : forward_(std::move(forward)) {}
  virtual ~HandlerBase() = default;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Interface::iid)) {
      // The caller receives a reference of its own and must release it.
      addRef();
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++references_; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // A copy runs, as the call may abandon the handler.
  void Forward() const {
    if (const std::function<void()> forward = forward_) forward();
  }
  // Drops the owner's reference after stopping every later forward.
  void Abandon() {
    forward_ = nullptr;
    // This may delete the handler, so nothing may use it afterwards.
    release();
  }

 private:
  std::function<void()> forward_;
  // Starts at 1 for the scheduler that creates the handler; Abandon gives that reference up.
  std::atomic<uint32> references_{1};
};

class Vst3RunLoopScheduler::TimerHandler final : public HandlerBase<Steinberg::Linux::ITimerHandler> {
 public:
  using HandlerBase::HandlerBase;
  void PLUGIN_API onTimer() override { Forward(); }
};

class Vst3RunLoopScheduler::EventHandler final : public HandlerBase<Steinberg::Linux::IEventHandler> {
 public:
  using HandlerBase::HandlerBase;
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor) override { Forward(); }
};

Vst3RunLoopScheduler::Vst3RunLoopScheduler() {
  if (posted_.Fd() >= 0) {
    // No run loop is bound yet, so this watch only enters watches_ and is registered by the first
    // Bind.
    WatchFd(posted_.Fd(), kFdReadable, [this](unsigned) { posted_.RunPosted(); });
  }
}

Vst3RunLoopScheduler::~Vst3RunLoopScheduler() {
  // Done while the maps still exist, so that the host drops its handlers before their entries go.
  Bind(nullptr);
  posted_.Clear();
}

void Vst3RunLoopScheduler::Bind(Steinberg::Linux::IRunLoop* runLoop) {
  // Binding the same loop again must not restart its timers or take a second reference.
  if (runLoop == runLoop_) {
    return;
  }
  if (runLoop_) {
    // The Unregister methods call through runLoop_, so it has to stay on the old loop, with its
    // reference held, until they are done.
    for (auto& [id, tick] : ticks_) UnregisterTick(tick);
    for (auto& [id, watch] : watches_) UnregisterWatch(watch);
    if (writePoll_) {
      runLoop_->unregisterTimer(writePoll_);
      writePoll_->Abandon();
      writePoll_ = nullptr;
    }
    runLoop_->release();
  }
  runLoop_ = runLoop;
  if (runLoop_) {
    runLoop_->addRef();
    for (auto& [id, tick] : ticks_) RegisterTick(id, tick);
    for (auto& [id, watch] : watches_) RegisterWatch(id, watch);
    // writePoll_ is null here, so this makes a new poll timer on the new loop if a watch waits for
    // writing.
    UpdateWritePoll();
  }
}

UiScheduler::TimerId Vst3RunLoopScheduler::StartRepeating(int intervalMs, TickFunction tick) {
  if (intervalMs < 1 || tick == nullptr) return 0;
  TimerId id = ++lastTimerId_;
  // 0 means failure to callers, so a counter that wraps round skips it.
  if (id == 0) id = ++lastTimerId_;
  Tick& added = ticks_.emplace(id, Tick{intervalMs, tick}).first->second;
  // If the loop refuses, the tick stays in ticks_ without a handler and the id is still returned;
  // binding another loop tries it again.
  RegisterTick(id, added);
  return id;
}

void Vst3RunLoopScheduler::StopRepeating(TimerId id) {
  const auto found = ticks_.find(id);
  if (found == ticks_.end()) return;
  UnregisterTick(found->second);
  ticks_.erase(found);
}

void Vst3RunLoopScheduler::Post(std::function<void()> task) { posted_.Post(std::move(task)); }

UiScheduler::WatchId Vst3RunLoopScheduler::WatchFd(int fd, unsigned events, FdCallback callback) {
  if (fd < 0 || !callback) return 0;
  WatchId id = ++lastWatchId_;
  if (id == 0) id = ++lastWatchId_;
  Watch& added = watches_.emplace(id, Watch{fd, events, std::make_shared<FdCallback>(std::move(callback))}).first->second;
  RegisterWatch(id, added);
  UpdateWritePoll();
  return id;
}

void Vst3RunLoopScheduler::ChangeFdWatch(WatchId id, unsigned events) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  // The run loop was given only the descriptor, not the events, so nothing needs registering
  // again; OnFdIsSet reads the new value at its next call.
  found->second.events = events;
  UpdateWritePoll();
}

void Vst3RunLoopScheduler::StopFdWatch(WatchId id) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  UnregisterWatch(found->second);
  watches_.erase(found);
  UpdateWritePoll();
}

void Vst3RunLoopScheduler::OnTick(TimerId id) {
  const auto found = ticks_.find(id);
  if (found != ticks_.end()) {
    // Copied out because the tick may stop itself, which erases the entry.
    const TickFunction tick = found->second.tick;
    tick(*this, id);
  }
}

void Vst3RunLoopScheduler::OnFdIsSet(WatchId id) {
  const auto found = watches_.find(id);
  if (found != watches_.end()) {
    // The run loop says readable, perhaps only hung up; ask the descriptor.
    Dispatch(id, ReadyFdEvents(found->second.fd, found->second.events));
  }
}

void Vst3RunLoopScheduler::PollWritableWatches() {
  // Collected first, because a callback may add or stop watches and upset the iteration. If
  // watches 3 and 5 are ready and the callback of 3 stops 5, Dispatch(5) finds no entry and
  // returns.
  std::vector<std::pair<WatchId, unsigned>> ready;
  for (const auto& [id, watch] : watches_) {
    if (watch.events & kFdWritable) {
      // Asks for everything the watch wants, so one waiting for both reading and writing can be
      // reported readable from here too.
      if (const unsigned events = ReadyFdEvents(watch.fd, watch.events)) ready.emplace_back(id, events);
    }
  }
  for (const auto& [id, events] : ready) Dispatch(id, events);
}

void Vst3RunLoopScheduler::Dispatch(WatchId id, unsigned ready) {
  const auto found = watches_.find(id);
  // Nothing ready is normal here: the run loop may report a descriptor readable when the watch
  // wants only writing.
  if (ready == 0 || found == watches_.end()) return;
  // Shared with the call, so that a watch stopped from its own callback
  // finishes on a live callable.
  const std::shared_ptr<FdCallback> callback = found->second.callback;
  (*callback)(ready);
}

void Vst3RunLoopScheduler::RegisterTick(TimerId id, Tick& tick) {
  if (!runLoop_) return;
  auto* handler = new TimerHandler([this, id] { OnTick(id); });
  if (runLoop_->registerTimer(handler, static_cast<Steinberg::Linux::TimerInterval>(tick.intervalMs)) != kResultOk) {
    // Without a registration ours may be the only reference, and dropping it then frees the
    // handler.
    handler->Abandon();
    return;
  }
  tick.handler = handler;
}

void Vst3RunLoopScheduler::UnregisterTick(Tick& tick) {
  // A set handler implies a bound loop, so this test also covers runLoop_ being null.
  if (!tick.handler) return;
  runLoop_->unregisterTimer(tick.handler);
  // After unregistering, the host may still hold a reference; clearing the forward keeps a late
  // call from reaching the scheduler.
  tick.handler->Abandon();
  tick.handler = nullptr;
}

void Vst3RunLoopScheduler::RegisterWatch(WatchId id, Watch& watch) {
  if (!runLoop_) return;
  auto* handler = new EventHandler([this, id] { OnFdIsSet(id); });
  if (runLoop_->registerEventHandler(handler, watch.fd) != kResultOk) {
    handler->Abandon();
    return;
  }
  watch.handler = handler;
}

void Vst3RunLoopScheduler::UnregisterWatch(Watch& watch) {
  if (!watch.handler) return;
  runLoop_->unregisterEventHandler(watch.handler);
  watch.handler->Abandon();
  watch.handler = nullptr;
}

void Vst3RunLoopScheduler::UpdateWritePoll() {
  bool wanted = false;
  // Recounted from all watches at each change, so no separate count can drift from the map.
  for (const auto& [id, watch] : watches_) wanted = wanted || (watch.events & kFdWritable);
  if (!runLoop_) return;
  if (wanted && !writePoll_) {
    auto* handler = new TimerHandler([this] { PollWritableWatches(); });
    if (runLoop_->registerTimer(handler, kWritePollIntervalMs) == kResultOk) {
      writePoll_ = handler;
    } else {
      handler->Abandon();
    }
  } else if (!wanted && writePoll_) {
    // This can run inside the poll timer's own call, when a callback ends the last wait for
    // writing; Forward's copy lets that call finish although the handler may be gone.
    runLoop_->unregisterTimer(writePoll_);
    writePoll_->Abandon();
    writePoll_ = nullptr;
  }
}

}  // namespace platform
