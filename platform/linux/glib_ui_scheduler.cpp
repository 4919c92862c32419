/*
 * Turns each tick, descriptor watch and posted task into a GSource of its own, and keeps a
 * reference to it so that it can be stopped by id or dropped with the scheduler. Posts and watches
 * attach to the context that was the thread default at construction, ticks to that of the thread
 * calling StartRepeating. The mutex guards timers_ and posted_; watches_ is used without it and so
 * must stay on one thread. Sources are destroyed outside the lock, because their captured objects
 * may call back into the scheduler.
 */
#include "platform/linux/glib_ui_scheduler.h"

#include <memory>
#include <utility>

namespace platform {
namespace {

// A repeating source that re-arms itself before calling the tick, so that a
// main loop nested inside the tick waits a full interval for the next one.
// (GLib's timeout source re-arms only after its callback returns, and so
// fires again at once inside such a loop.)
struct RepeatingSource {
  // Must come first: GLib allocates the whole struct and hands back a GSource pointer, which the
  // casts rely on.
  GSource source;
  UiScheduler* scheduler;
  UiScheduler::TimerId id;
  UiScheduler::TickFunction tick;
  gint64 intervalUs;
};

gboolean DispatchRepeating(GSource* source, GSourceFunc, gpointer) {
  auto* repeating = reinterpret_cast<RepeatingSource*>(source);
  // Counted from this dispatch, not from the time it was due, so late ticks do not pile up: a 20
  // ms tick dispatched at 1005 ms is next due at 1025 ms.
  g_source_set_ready_time(source, g_source_get_time(source) + repeating->intervalUs);
  // The tick may stop its own timer, so nothing of the source is read after this call.
  repeating->tick(*repeating->scheduler, repeating->id);
  return G_SOURCE_CONTINUE;
}

// Without prepare and check functions, the ready time alone decides when the source fires.
GSourceFuncs repeatingFuncs = {nullptr, nullptr, DispatchRepeating, nullptr, nullptr, nullptr};

// A source waiting on one descriptor. The callback is shared with each
// dispatch, so that a watch stopped from its own callback finishes on a
// live callable.
struct FdWatchSource {
  GSource source;
  gpointer tag;
  // A pointer because g_source_new only zeroes the memory and runs no constructor; FinalizeFdWatch
  // deletes it.
  std::shared_ptr<UiScheduler::FdCallback>* callback;
};

GIOCondition ConditionOf(unsigned events) {
  unsigned condition = G_IO_ERR | G_IO_HUP | G_IO_NVAL;
  // Urgent data counts as readable, here and in EventsOf.
  if (events & UiScheduler::kFdReadable) condition |= G_IO_IN | G_IO_PRI;
  if (events & UiScheduler::kFdWritable) condition |= G_IO_OUT;
  return static_cast<GIOCondition>(condition);
}

unsigned EventsOf(GIOCondition condition) {
  unsigned events = 0;
  if (condition & (G_IO_IN | G_IO_PRI)) events |= UiScheduler::kFdReadable;
  if (condition & G_IO_OUT) events |= UiScheduler::kFdWritable;
  if (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) events |= UiScheduler::kFdError;
  return events;
}

gboolean DispatchFdWatch(GSource* source, GSourceFunc, gpointer) {
  auto* watch = reinterpret_cast<FdWatchSource*>(source);
  const unsigned ready = EventsOf(g_source_query_unix_fd(source, watch->tag));
  if (ready != 0) {
    const std::shared_ptr<UiScheduler::FdCallback> callback = *watch->callback;
    (*callback)(ready);
  }
  return G_SOURCE_CONTINUE;
}

// Runs when the last reference goes, which for a watch stopped in its own callback is after the
// dispatch.
void FinalizeFdWatch(GSource* source) { delete reinterpret_cast<FdWatchSource*>(source)->callback; }

GSourceFuncs fdWatchFuncs = {nullptr, nullptr, DispatchFdWatch, FinalizeFdWatch, nullptr, nullptr};

void DestroySource(GSource* source) {
  // Destroying detaches the source from its context; the unref then drops the reference kept since
  // creation. A source being dispatched lives on until GLib lets go of it.
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace

// Owned by its source, whose destroy notification deletes it whether the task ran or was dropped.
struct GlibUiScheduler::PostedTask {
  GlibUiScheduler* owner;
  GSource* source;
  std::function<void()> task;
};

GlibUiScheduler::GlibUiScheduler() : uiContext_(g_main_context_ref_thread_default()) {}

GlibUiScheduler::~GlibUiScheduler() {
  std::unordered_map<TimerId, GSource*> timers;
  std::unordered_set<GSource*> posted;
  {
    std::lock_guard guard(mutex_);
    timers.swap(timers_);
    posted.swap(posted_);
  }
  // Outside the lock: dropping a task destroys what it captured, which may post.
  for (const auto& [id, source] : timers) DestroySource(source);
  std::unordered_map<WatchId, GSource*> watches;
  watches.swap(watches_);
  for (const auto& [id, source] : watches) DestroySource(source);
  for (GSource* source : posted) DestroySource(source);
  g_main_context_unref(uiContext_);
}

UiScheduler::TimerId GlibUiScheduler::StartRepeating(int intervalMs, TickFunction tick) {
  if (intervalMs < 1 || tick == nullptr) return 0;
  GSource* source = g_source_new(&repeatingFuncs, sizeof(RepeatingSource));
  auto* repeating = reinterpret_cast<RepeatingSource*>(source);
  repeating->scheduler = this;
  repeating->tick = tick;
  repeating->intervalUs = gint64{intervalMs} * 1000;
  // Lets a main loop nested inside the tick dispatch this same source again.
  g_source_set_can_recurse(source, TRUE);
  g_source_set_ready_time(source, g_get_monotonic_time() + repeating->intervalUs);

  std::lock_guard guard(mutex_);
  TimerId id = ++lastId_;
  if (id == 0) id = ++lastId_;
  // Set before the source is attached, since the loop may dispatch it from then on.
  repeating->id = id;
  timers_.emplace(id, source);
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source, context);
  g_main_context_unref(context);
  return id;
}

void GlibUiScheduler::StopRepeating(TimerId id) {
  GSource* source = nullptr;
  {
    std::lock_guard guard(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    source = found->second;
    timers_.erase(found);
  }
  DestroySource(source);
}

void GlibUiScheduler::Post(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, where steady timer or input work could hold posted
  // tasks back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  auto* posted = new PostedTask{this, source, std::move(task)};
  g_source_set_callback(source, &GlibUiScheduler::RunPostedTask, posted,
                        [](gpointer data) { delete static_cast<PostedTask*>(data); });
  // Held until the source is attached: RunPostedTask needs the same lock, so the loop thread
  // cannot release the source while this call still uses it.
  std::lock_guard guard(mutex_);
  posted_.insert(source);
  g_source_attach(source, uiContext_);
}

gboolean GlibUiScheduler::RunPostedTask(gpointer data) {
  auto* posted = static_cast<PostedTask*>(data);
  {
    std::lock_guard guard(posted->owner->mutex_);
    // Leaving the set passes its reference to this function, so a scheduler destroyed by the task
    // will not release the source a second time.
    posted->owner->posted_.erase(posted->source);
  }
  // The dispatch holds its own reference until this returns.
  g_source_unref(posted->source);
  // The owner is not touched after this, as the task may have destroyed it.
  posted->task();
  return G_SOURCE_REMOVE;
}

UiScheduler::WatchId GlibUiScheduler::WatchFd(int fd, unsigned events, FdCallback callback) {
  if (fd < 0 || !callback) return 0;
  GSource* source = g_source_new(&fdWatchFuncs, sizeof(FdWatchSource));
  auto* watch = reinterpret_cast<FdWatchSource*>(source);
  watch->callback = new std::shared_ptr<FdCallback>(std::make_shared<FdCallback>(std::move(callback)));
  // The tag is the handle by which dispatch reads the ready conditions and ChangeFdWatch alters
  // the wanted ones.
  watch->tag = g_source_add_unix_fd(source, fd, ConditionOf(events));
  g_source_set_can_recurse(source, TRUE);
  WatchId id = ++lastWatchId_;
  if (id == 0) id = ++lastWatchId_;
  watches_.emplace(id, source);
  g_source_attach(source, uiContext_);
  return id;
}

void GlibUiScheduler::ChangeFdWatch(WatchId id, unsigned events) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  auto* watch = reinterpret_cast<FdWatchSource*>(found->second);
  // Changes the attached source in place, so the id and callback stay the same.
  g_source_modify_unix_fd(found->second, watch->tag, ConditionOf(events));
}

void GlibUiScheduler::StopFdWatch(WatchId id) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  GSource* source = found->second;
  // Erased first, so that the map no longer lists the source if destroying its callback leads back
  // here.
  watches_.erase(found);
  DestroySource(source);
}

}  // namespace platform
