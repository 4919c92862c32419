/*
 * Keeps the container as a plain pointer under one key on the top-level widget and finds it again
 * from an X11 window id: GDK maps the id to its own window, whose user data is the widget carrying
 * the key.
 */
#include "platform/linux/gtk_client_container.h"

#include <gdk/gdkx.h>

namespace platform {
namespace {

constexpr const char* kClientContainerKey = "orrinvale-client-container";

}  // namespace

void MarkClientContainer(GtkWidget* toplevel, GtkWidget* container) {
  // Takes no reference, so the entry does not keep container alive.
  g_object_set_data(G_OBJECT(toplevel), kClientContainerKey, container);
}

GtkWidget* ClientContainerOf(NativeWindow window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0) return nullptr;
  GdkWindow* own = gdk_x11_window_lookup_for_display(display, window);
  gpointer widget = nullptr;
  if (own) gdk_window_get_user_data(own, &widget);
  if (!widget || !GTK_IS_WIDGET(widget)) return nullptr;
  gpointer container = g_object_get_data(G_OBJECT(widget), kClientContainerKey);
  return container && GTK_IS_CONTAINER(container) ? GTK_WIDGET(container) : nullptr;
}

}  // namespace platform
