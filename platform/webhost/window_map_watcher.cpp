/*
 * Keeps a chain of GDK wrappers for one X11 window and its ancestors below the root, each with its
 * own mapped flag. WatchChain fills the chain by walking up the parents, and OnEvent then keeps it
 * current, flipping a flag on map events and rebuilding it when the hierarchy changes. Update
 * folds the flags into one answer and reports it only when it differs from the last.
 */
#include "platform/webhost/window_map_watcher.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <utility>

namespace platform {

WindowMapWatcher::WindowMapWatcher(NativeWindow window, std::function<void(bool viewable)> changed)
    : window_(window), changed_(std::move(changed)) {
  WatchChain();
  for (const Watched& watched : chain_) viewable_ = viewable_ && watched.mapped;
}

WindowMapWatcher::~WindowMapWatcher() { Unwatch(); }

void WindowMapWatcher::WatchChain() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    return;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // Any of these windows may go at any moment: their owner is another
  // client.
  gdk_x11_display_error_trap_push(display);
  for (Window at = static_cast<Window>(window_); at != 0;) {
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, at);
    if (!window) {
      break;
    }
    // Events first, then the state: a change in between is not lost.
    gdk_window_set_events(window, static_cast<GdkEventMask>(gdk_window_get_events(window) | GDK_STRUCTURE_MASK));
    gdk_window_add_filter(window, OnEvent, this);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XWindowAttributes attributes;
    const bool known =
        XGetWindowAttributes(xdisplay, at, &attributes) && XQueryTree(xdisplay, at, &root, &parent, &children, &count);
    if (children) XFree(children);
    // A window that could not be queried counts as mapped, so a failed query never reads as
    // hidden. IsUnviewable counts as mapped too: the unmapped ancestor has its own entry.
    chain_.push_back(Watched{static_cast<NativeWindow>(at), window, !known || attributes.map_state != IsUnmapped});
    if (!known) {
      break;
    }
    // The root ends the walk unwatched: a window inside one top-level gives two entries.
    at = parent == root ? 0 : parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

void WindowMapWatcher::Unwatch() {
  for (const Watched& watched : chain_) {
    // Removal must name the same function and data as the add, and comes before the reference is
    // dropped.
    gdk_window_remove_filter(watched.window, OnEvent, this);
    g_object_unref(watched.window);
  }
  chain_.clear();
}

void WindowMapWatcher::Update() {
  // An empty chain counts as viewable.
  bool viewable = true;
  for (const Watched& watched : chain_) viewable = viewable && watched.mapped;
  if (viewable != viewable_) {
    viewable_ = viewable;
    changed_(viewable);
  }
}

GdkFilterReturn WindowMapWatcher::OnEvent(GdkXEvent* event, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowMapWatcher*>(data);
  const auto* xevent = static_cast<const XEvent*>(event);
  switch (xevent->type) {
    case MapNotify:
    case UnmapNotify: {
      const Window window = xevent->type == MapNotify ? xevent->xmap.window : xevent->xunmap.window;
      for (Watched& watched : self->chain_) {
        if (watched.id == static_cast<NativeWindow>(window)) watched.mapped = xevent->type == MapNotify;
      }
      self->Update();
      break;
    }
    case ReparentNotify:
    case DestroyNotify:
      // The windows above have changed: watch the new ones.
      self->Unwatch();
      self->WatchChain();
      self->Update();
      break;
    default:
      break;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace platform
