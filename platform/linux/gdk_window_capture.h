#pragma once

#include "platform/window_capture.h"

namespace platform {

// Reads a window's pixels back from the X server through GDK, with the
// windows embedded in it.
class GdkWindowCapture final : public WindowCapture {
 public:
  std::optional<CapturedImage> CaptureClientArea(NativeWindow window) override;
};

}  // namespace platform
