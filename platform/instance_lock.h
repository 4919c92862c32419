#pragma once

#include <functional>

namespace platform {

// Keeps the program to one running copy per user: the first copy holds a
// lock and listens; a later copy finds the lock taken and asks the first
// one to come forward.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // True when this process now holds the lock (in one atomic step); false
  // when another copy holds it. The lock lasts as long as this object.
  virtual bool Acquire() = 0;
  // Holder only: calls onRequest on the UI thread each time a later copy
  // asks. False when no request can be received.
  virtual bool Listen(std::function<void()> onRequest) = 0;
  // A later copy: asks the holder to come forward; true when it took the
  // request.
  virtual bool AskHolderToComeForward() = 0;
};

}  // namespace platform
