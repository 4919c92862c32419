/*
 * Plays the host's side of a Linux run loop inside a test, on the thread that calls RunUntil.
 * Registering a handler takes a reference to it, and unregistering or destroying the frame gives
 * it back. RunUntil repeats ServeOnce, which serves ready descriptors first and due timers second.
 * Callbacks may change both lists, so each pass walks copies of them.
 */
#include "tests/vst3/vst3_test_plug_frame.h"

#include <poll.h>

#include <algorithm>

namespace testsupport {

TestPlugFrame::~TestPlugFrame() {
  for (const Handler& h : handlers_) h.handler->release();
  for (const Timer& t : timers_) t.handler->release();
}

// Asks done() before serving anything, so a condition that already holds runs no callback. It is
// asked once more at the deadline, since it may have come true since the last look.
bool TestPlugFrame::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= deadline) return done();
    ServeOnce(deadline);
  }
  return true;
}

void TestPlugFrame::ServeOnce(Clock::time_point deadline) {
  // Waits at most 20 ms, so that RunUntil looks at done() again even when nothing fires. A timer
  // due in 5 ms shortens the wait to 5.
  Clock::time_point wake = std::min(deadline, Clock::now() + std::chrono::milliseconds(20));
  for (const Timer& t : timers_) wake = std::min(wake, t.due);
  std::vector<pollfd> fds;
  for (const Handler& h : handlers_) fds.push_back({h.fd, POLLIN, 0});
  // A timer already overdue makes this negative, and poll would take a negative timeout as wait
  // forever; hence the floor of 0 below.
  const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
  poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(waitMs, 0)));
  // A handler may unregister itself or others while it runs: each is
  // looked up again before it is called.
  for (const pollfd& p : fds) {
    // poll reports POLLHUP and POLLERR without being asked. They count as ready, so a handler
    // hears of a closed descriptor too.
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.fd == p.fd; });
    if (it != handlers_.end()) it->handler->onFDIsSet(p.fd);
  }
  const Clock::time_point now = Clock::now();
  std::vector<Steinberg::Linux::ITimerHandler*> dueHandlers;
  for (Timer& t : timers_) {
    if (t.due > now) continue;
    // The next due time counts from now, not from the missed one: a 10 ms timer served 35 ms late
    // fires once, not several times in a row.
    t.due = now + t.interval;
    dueHandlers.push_back(t.handler);
  }
  for (Steinberg::Linux::ITimerHandler* handler : dueHandlers) {
    const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it != timers_.end()) handler->onTimer();
  }
}

Steinberg::tresult PLUGIN_API TestPlugFrame::resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) {
  if (view == nullptr || newSize == nullptr) return Steinberg::kInvalidArgument;
  resizes.push_back(std::to_string(newSize->getWidth()) + "x" + std::to_string(newSize->getHeight()));
  return view->onSize(newSize);
}

Steinberg::tresult PLUGIN_API TestPlugFrame::registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                                  Steinberg::Linux::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) return Steinberg::kInvalidArgument;
  handler->addRef();
  handlers_.push_back({handler, fd});
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API TestPlugFrame::unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) {
  // Removes every registration of the handler. Each took its own reference, so one registered for
  // two descriptors is released twice, after the list has dropped it.
  const std::size_t removed = std::erase_if(handlers_, [&](const Handler& h) { return h.handler == handler; });
  for (std::size_t i = 0; i < removed; ++i) handler->release();
  return removed > 0 ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API TestPlugFrame::registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                           Steinberg::Linux::TimerInterval milliseconds) {
  if (handler == nullptr || milliseconds == 0) return Steinberg::kInvalidArgument;
  handler->addRef();
  const auto interval = std::chrono::milliseconds(milliseconds);
  timers_.push_back({handler, interval, Clock::now() + interval});
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API TestPlugFrame::unregisterTimer(Steinberg::Linux::ITimerHandler* handler) {
  const std::size_t removed = std::erase_if(timers_, [&](const Timer& t) { return t.handler == handler; });
  for (std::size_t i = 0; i < removed; ++i) handler->release();
  return removed > 0 ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API TestPlugFrame::queryInterface(const Steinberg::TUID iid, void** obj) {
  // Both bases derive from FUnknown, so that request is answered through IPlugFrame to give one
  // definite pointer.
  QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
  QUERY_INTERFACE(iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
  QUERY_INTERFACE(iid, obj, Steinberg::Linux::IRunLoop::iid, Steinberg::Linux::IRunLoop)
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

}  // namespace testsupport
