/*
 * Copies what an X11 window shows into a tightly packed image of four bytes per pixel, top row
 * first. Reading happens inside an X error trap, and the conversion works on the local copy
 * afterwards.
 */
#include "platform/linux/gdk_window_capture.h"

#include <gdk/gdkx.h>

#include "platform/linux/gtk_client_container.h"

namespace platform {

std::optional<CapturedImage> GdkWindowCapture::CaptureClientArea(NativeWindow window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0) return std::nullopt;
  // The window may belong to another client and vanish at any moment; untrapped, the resulting X
  // error would end the program.
  gdk_x11_display_error_trap_push(display);
  GdkWindow* own = gdk_x11_window_lookup_for_display(display, window);
  // Both branches yield a reference of our own, so the single unref below fits either.
  GdkWindow* source = own ? GDK_WINDOW(g_object_ref(own)) : gdk_x11_window_foreign_new_for_display(display, window);
  GdkPixbuf* pixels = nullptr;
  if (source) {
    // A window with a client area shows that area only.
    GdkRectangle area{0, 0, gdk_window_get_width(source), gdk_window_get_height(source)};
    if (GtkWidget* container = ClientContainerOf(window)) {
      gtk_widget_get_allocation(container, &area);
    }
    if (area.width > 0 && area.height > 0 && gdk_window_is_viewable(source)) {
      pixels = gdk_pixbuf_get_from_window(source, area.x, area.y, area.width, area.height);
    }
    g_object_unref(source);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!pixels) return std::nullopt;

  CapturedImage image;
  image.width = gdk_pixbuf_get_width(pixels);
  image.height = gdk_pixbuf_get_height(pixels);
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  // Rows may be padded, so the source advances by stride and not by width times channels.
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const guchar* rows = gdk_pixbuf_read_pixels(pixels);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    const guchar* from = rows + static_cast<std::size_t>(y) * stride;
    std::uint8_t* to = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x, from += channels, to += 4) {
      // Red and blue change places: a source pixel 10, 20, 30 is stored as 30, 20, 10, 0.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = 0;
    }
  }
  g_object_unref(pixels);
  return image;
}

}  // namespace platform
