#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/native_window.h"

namespace platform {

// Pixels of a window's client area, rows from the top, four bytes a pixel
// in the order blue, green, red and one unused byte.
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

class WindowCapture {
 public:
  virtual ~WindowCapture() = default;
  // The client area as shown, child windows (the editor's web view)
  // included; nothing when the window does not exist or has no area.
  virtual std::optional<CapturedImage> CaptureClientArea(NativeWindow window) = 0;
};

}  // namespace platform
