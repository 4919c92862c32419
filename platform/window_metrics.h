#pragma once

#include <optional>

#include "platform/native_window.h"

namespace platform {

// What the windowing system knows of a window's size and pixel density.
class WindowMetrics {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };

  virtual ~WindowMetrics() = default;
  // Dots per inch of the screen the window is on; nothing when the system
  // cannot tell.
  virtual std::optional<int> Dpi(NativeWindow window) const = 0;
  // The client area in physical pixels; nothing when the window does not
  // exist.
  virtual std::optional<Size> ClientSize(NativeWindow window) const = 0;
};

}  // namespace platform
