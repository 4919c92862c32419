/*
 * Implements the run loop as two lists of handlers, one for timers and one for descriptors.
 * Registering takes a reference and unregistering gives it back, so a handler in a list stays
 * alive. The firing methods work on copies of the lists, because a handler may register or
 * unregister while it is being called.
 */
#include "tests/platform/fake_vst3_run_loop.h"

#include <poll.h>

#include <algorithm>

namespace testsupport {

using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;

// Gives back the references of handlers that were not unregistered.
FakeVst3RunLoop::~FakeVst3RunLoop() {
  for (const Timer& timer : timers_) timer.handler->release();
  for (const Event& event : events_) event.handler->release();
}

Steinberg::tresult PLUGIN_API FakeVst3RunLoop::registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                                    Steinberg::Linux::FileDescriptor fd) {
  // Rejected before addRef, so a failed registration leaves no reference behind.
  if (!handler || fd < 0) return kInvalidArgument;
  handler->addRef();
  events_.push_back({handler, fd});
  return kResultOk;
}

Steinberg::tresult PLUGIN_API FakeVst3RunLoop::unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) {
  // Finds the first entry for this handler. One registered for two descriptors needs two calls,
  // each giving back one reference.
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.handler == handler; });
  if (found == events_.end()) return kResultFalse;
  events_.erase(found);
  // Released after the entry is erased, since this may be the last reference and the list must not
  // keep a pointer to a destroyed handler.
  handler->release();
  return kResultOk;
}

Steinberg::tresult PLUGIN_API FakeVst3RunLoop::registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                             Steinberg::Linux::TimerInterval milliseconds) {
  // A zero interval is refused along with a null handler.
  if (!handler || milliseconds == 0) return kInvalidArgument;
  handler->addRef();
  timers_.push_back({handler, milliseconds});
  return kResultOk;
}

Steinberg::tresult PLUGIN_API FakeVst3RunLoop::unregisterTimer(Steinberg::Linux::ITimerHandler* handler) {
  const auto found = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
  if (found == timers_.end()) return kResultFalse;
  timers_.erase(found);
  handler->release();
  return kResultOk;
}

Steinberg::tresult PLUGIN_API FakeVst3RunLoop::queryInterface(const Steinberg::TUID iid, void** obj) {
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
      Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IRunLoop::iid)) {
    // The caller receives its own reference, as COM-style interfaces require, and it shows up in
    // OutsideReferences until released.
    addRef();
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

void FakeVst3RunLoop::FireTimers() {
  // A host keeps a handler alive while it calls it, whatever the call
  // unregisters.
  const std::vector<Timer> timers = timers_;
  // The whole copy is referenced before the first call, because one handler's onTimer may
  // unregister another that is still to come. That other handler is still called in this round.
  for (const Timer& timer : timers) timer.handler->addRef();
  for (const Timer& timer : timers) timer.handler->onTimer();
  for (const Timer& timer : timers) timer.handler->release();
}

void FakeVst3RunLoop::FireTimersOf(Steinberg::Linux::TimerInterval milliseconds) {
  // The matching timers are copied out first, so changes to timers_ during the calls do not affect
  // this loop.
  std::vector<Timer> timers;
  for (const Timer& timer : timers_) {
    if (timer.milliseconds == milliseconds) timers.push_back(timer);
  }
  for (const Timer& timer : timers) timer.handler->addRef();
  for (const Timer& timer : timers) timer.handler->onTimer();
  for (const Timer& timer : timers) timer.handler->release();
}

int FakeVst3RunLoop::DispatchReadable(int timeoutMs) {
  std::vector<pollfd> fds;
  // fds is built from this copy in the same order, so index i means the same registration in both
  // even if a handler changes events_.
  const std::vector<Event> events = events_;
  for (const Event& event : events) fds.push_back(pollfd{event.fd, POLLIN, 0});
  // A timeout and a poll error both return 0.
  if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
  int called = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Any reported event counts, so a hang-up or error calls the handler even without data to
    // read.
    if (fds[i].revents == 0) continue;
    events[i].handler->addRef();
    events[i].handler->onFDIsSet(events[i].fd);
    events[i].handler->release();
    ++called;
  }
  return called;
}

}  // namespace testsupport
