#pragma once

#include <glib.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui_scheduler.h"

namespace platform {

// UiScheduler on GLib main contexts. Ticks run from the default main context
// of the thread that started them; posted tasks and descriptor watches run
// from the default main context of the thread that built the scheduler (the
// UI thread). All are dispatched by nested main loops too. Destroy it on the
// UI thread; ticks, tasks and watches still pending then are dropped.
class GlibUiScheduler final : public UiScheduler {
 public:
  GlibUiScheduler();
  ~GlibUiScheduler() override;
  GlibUiScheduler(const GlibUiScheduler&) = delete;
  GlibUiScheduler& operator=(const GlibUiScheduler&) = delete;

  TimerId StartRepeating(int intervalMs, TickFunction tick) override;
  // Any thread.
  void StopRepeating(TimerId id) override;
  void Post(std::function<void()> task) override;
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override;
  void ChangeFdWatch(WatchId id, unsigned events) override;
  void StopFdWatch(WatchId id) override;

 private:
  struct PostedTask;

  static gboolean RunPostedTask(gpointer data);

  GMainContext* const uiContext_;
  std::mutex mutex_;
  TimerId lastId_ = 0;
  std::unordered_map<TimerId, GSource*> timers_;
  std::unordered_set<GSource*> posted_;
  // UI thread only.
  WatchId lastWatchId_ = 0;
  std::unordered_map<WatchId, GSource*> watches_;
};

}  // namespace platform
