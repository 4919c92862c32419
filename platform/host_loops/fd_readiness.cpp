/*
 * Asks poll about one descriptor without waiting, translating UiScheduler event bits to poll flags
 * and back.
 */
#include "platform/host_loops/fd_readiness.h"

#include <poll.h>

#include "platform/ui_scheduler.h"

namespace platform {

unsigned ReadyFdEvents(int fd, unsigned wanted) {
  pollfd entry{fd, 0, 0};
  if (wanted & UiScheduler::kFdReadable) entry.events |= POLLIN;
  if (wanted & UiScheduler::kFdWritable) entry.events |= POLLOUT;
  // The timeout of 0 makes this a snapshot; a failed poll counts as nothing ready.
  if (poll(&entry, 1, 0) <= 0) return 0;
  unsigned ready = 0;
  if (entry.revents & POLLIN) ready |= UiScheduler::kFdReadable;
  if (entry.revents & POLLOUT) ready |= UiScheduler::kFdWritable;
  if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= UiScheduler::kFdError;
  return ready;
}

}  // namespace platform
