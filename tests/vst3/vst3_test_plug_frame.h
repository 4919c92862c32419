#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"

namespace testsupport {

// A host's window frame for a plug-in view with the host's Linux run loop
// behind it, as Linux hosts give them: the view asks the frame for the run
// loop, registers descriptors and timers there, and the test runs the loop.
// Resize requests are recorded and applied to the view.
class TestPlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
 public:
  TestPlugFrame() = default;
  ~TestPlugFrame();
  TestPlugFrame(const TestPlugFrame&) = delete;
  TestPlugFrame& operator=(const TestPlugFrame&) = delete;

  // Serves ready descriptors and due timers until done() holds or timeoutMs
  // pass; returns done().
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  // Owned by the test: the counts only keep the interface's rules.
  Steinberg::uint32 PLUGIN_API addRef() override { return 2; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  int HandlerCount() const { return static_cast<int>(handlers_.size()); }
  int TimerCount() const { return static_cast<int>(timers_.size()); }
  // "WxH" of every resize request, in order.
  std::vector<std::string> resizes;

 private:
  using Clock = std::chrono::steady_clock;
  struct Handler {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    Clock::duration interval;
    Clock::time_point due;
  };

  void ServeOnce(Clock::time_point deadline);

  std::vector<Handler> handlers_;
  std::vector<Timer> timers_;
};

}  // namespace testsupport
