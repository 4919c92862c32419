#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace testsupport {

// A VST3 host's Linux run loop that a test drives by hand: it keeps what is
// registered (holding a reference to each handler) and calls the handlers
// when the test says so.
class FakeVst3RunLoop final : public Steinberg::Linux::IRunLoop {
 public:
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    Steinberg::Linux::TimerInterval milliseconds;
  };
  struct Event {
    Steinberg::Linux::IEventHandler* handler;
    Steinberg::Linux::FileDescriptor fd;
  };

  ~FakeVst3RunLoop();

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++references_; }
  Steinberg::uint32 PLUGIN_API release() override { return --references_; }

  // Calls every registered timer once, in registration order.
  void FireTimers();
  // Calls the timers registered with this interval.
  void FireTimersOf(Steinberg::Linux::TimerInterval milliseconds);
  // Waits up to timeoutMs for a registered descriptor to be readable (or
  // hung up), then calls the handlers of all that are; returns how many.
  int DispatchReadable(int timeoutMs);

  const std::vector<Timer>& Timers() const { return timers_; }
  const std::vector<Event>& Events() const { return events_; }
  // References taken by whoever this loop was given to.
  int OutsideReferences() const { return references_ - 1; }

 private:
  std::vector<Timer> timers_;
  std::vector<Event> events_;
  std::atomic<int> references_{1};
};

}  // namespace testsupport
