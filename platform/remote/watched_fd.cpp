/*
 * Ties one descriptor to its scheduler watch: Watch sets up both or keeps neither, and Close
 * releases both.
 */
#include "platform/remote/watched_fd.h"

#include <unistd.h>

#include <utility>

namespace platform {

bool WatchedFd::Watch(int fd, unsigned events, UiScheduler::FdCallback callback) {
  Close();
  if (fd < 0) {
    return false;
  }
  fd_ = fd;
  watch_ = scheduler_.WatchFd(fd_, events, std::move(callback));
  if (watch_ == 0) {
    Close();
  }
  return IsOpen();
}

void WatchedFd::ChangeEvents(unsigned events) {
  if (watch_ != 0) {
    scheduler_.ChangeFdWatch(watch_, events);
  }
}

// Each half resets its field, so a second call, or one before any Watch, does nothing.
void WatchedFd::Close() {
  if (watch_ != 0) {
    scheduler_.StopFdWatch(watch_);
    watch_ = 0;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
