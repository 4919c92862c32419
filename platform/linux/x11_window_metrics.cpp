/*
 * Answers the pixel density and the size of a window that may belong to another client. Both
 * methods need GDK's default display to be an X11 one and do their queries inside a GDK error
 * trap, so an X error becomes nullopt instead of ending the program.
 */
#include "platform/linux/x11_window_metrics.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

GdkDisplay* X11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return (display && GDK_IS_X11_DISPLAY(display)) ? display : nullptr;
}

}  // namespace

std::optional<int> X11WindowMetrics::Dpi(NativeWindow window) const {
  GdkDisplay* display = X11Display();
  if (!display || window == 0) {
    return std::nullopt;
  }
  gdk_x11_display_error_trap_push(display);
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, window);
  GdkMonitor* monitor = foreign ? gdk_display_get_monitor_at_window(display, foreign) : nullptr;
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 0;
  if (foreign) {
    g_object_unref(foreign);
  }
  // The pop comes first in the condition so that it runs on every path and keeps pushes and pops
  // paired. The scale is 0 when no window or monitor was found.
  if (gdk_x11_display_error_trap_pop(display) != 0 || scale <= 0) {
    return std::nullopt;
  }
  // A scale of 2 gives 192.
  return 96 * scale;
}

std::optional<WindowMetrics::Size> X11WindowMetrics::ClientSize(NativeWindow window) const {
  GdkDisplay* display = X11Display();
  if (!display || window == 0) {
    return std::nullopt;
  }
  XWindowAttributes attributes;
  gdk_x11_display_error_trap_push(display);
  const Status status = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), window, &attributes);
  if (gdk_x11_display_error_trap_pop(display) != 0 || status == 0) {
    return std::nullopt;
  }
  return Size{attributes.width, attributes.height};
}

}  // namespace platform
