#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <vector>

#include "platform/native_window.h"

namespace platform {

// Whether a foreign X11 window and every window above it up to its
// top-level are mapped. A window embedded in the host's stays mapped when
// the host unmaps its own top-level (as hosts do when the user closes an
// editor), so only the ancestors' map state tells that nothing is seen.
// Follows map, unmap, reparent and destroy events on each of them. UI
// thread only.
class WindowMapWatcher {
 public:
  // changed(viewable) runs on every change, not for the state at the start.
  WindowMapWatcher(NativeWindow window, std::function<void(bool viewable)> changed);
  ~WindowMapWatcher();
  WindowMapWatcher(const WindowMapWatcher&) = delete;
  WindowMapWatcher& operator=(const WindowMapWatcher&) = delete;

  bool Viewable() const { return viewable_; }

 private:
  struct Watched {
    NativeWindow id;
    GdkWindow* window;
    bool mapped;
  };

  static GdkFilterReturn OnEvent(GdkXEvent* event, GdkEvent*, gpointer self);
  // Watches the window and its ancestors as they are now.
  void WatchChain();
  void Unwatch();
  void Update();

  const NativeWindow window_;
  const std::function<void(bool)> changed_;
  std::vector<Watched> chain_;
  bool viewable_ = true;
};

}  // namespace platform
