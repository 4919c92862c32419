#pragma once

#include <functional>
#include <memory>

namespace plugkit {

// A periodic timer whose callback runs on the UI thread (the thread that
// launched it), also inside modal loops.
class Timer {
 public:
  using Callback = std::function<void(Timer&)>;

  // Starts ticking every intervalMs through the installed UI scheduler. The
  // timer is returned even when it could not be started; it then never ticks.
  static std::unique_ptr<Timer> Launch(Callback callback, int intervalMs);

  virtual ~Timer() = default;
  // Stops the ticks; halting a halted timer does nothing.
  virtual void Halt() = 0;
};

}  // namespace plugkit
