#pragma once

#include "platform/window_metrics.h"

namespace platform {

// Sizes from the X server and densities from GDK's scale of the monitor a
// window is on (96 dpi per unit of scale), through GDK's display; nothing
// before GTK is initialised. X errors (a vanished window) are trapped.
class X11WindowMetrics final : public WindowMetrics {
 public:
  std::optional<int> Dpi(NativeWindow window) const override;
  std::optional<Size> ClientSize(NativeWindow window) const override;
};

}  // namespace platform
