#pragma once

#include <glib.h>

#include <functional>
#include <string>

#include "platform/instance_lock.h"

namespace platform {

// The lock is flock on "<name>.lock" in a private folder; the holder
// listens on the UNIX socket "<name>.socket" beside it, and a later copy
// connects there and waits for the holder's answer. Requests are served
// from the GLib main loop of the thread that called Listen.
class FlockInstanceLock final : public InstanceLock {
 public:
  FlockInstanceLock(std::string folder, std::string name);
  ~FlockInstanceLock() override;
  FlockInstanceLock(const FlockInstanceLock&) = delete;
  FlockInstanceLock& operator=(const FlockInstanceLock&) = delete;

  // $XDG_RUNTIME_DIR, or the user's cache folder without one.
  static std::string DefaultFolder();

  bool Acquire() override;
  bool Listen(std::function<void()> onRequest) override;
  bool AskHolderToComeForward() override;

 private:
  static gboolean OnConnection(gint fd, GIOCondition condition, gpointer data);

  const std::string folder_;
  const std::string lockPath_;
  const std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  guint watch_ = 0;
  std::function<void()> onRequest_;
};

}  // namespace platform
