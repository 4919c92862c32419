#pragma once

#include "platform/ui_scheduler.h"

namespace platform {

// A descriptor this object owns, watched on a UiScheduler: closing it stops
// the watch first, so that no callback comes for a closed (or reused)
// number. UI thread only.
class WatchedFd {
 public:
  explicit WatchedFd(UiScheduler& scheduler) : scheduler_(scheduler) {}
  ~WatchedFd() { Close(); }
  WatchedFd(const WatchedFd&) = delete;
  WatchedFd& operator=(const WatchedFd&) = delete;

  // Takes fd, closing what was held, and calls callback whenever it is
  // ready for one of events. False, with fd closed, when fd is negative or
  // the scheduler cannot watch it.
  bool Watch(int fd, unsigned events, UiScheduler::FdCallback callback);
  void ChangeEvents(unsigned events);
  // Also from inside the callback.
  void Close();

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  UiScheduler& scheduler_;
  int fd_ = -1;
  UiScheduler::WatchId watch_ = 0;
};

}  // namespace platform
