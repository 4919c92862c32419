/*
 * Ties a dialog to an owner given as an X11 window id. An owner in this process is resolved to its
 * GTK top-level and set at once. For another one the tie is made between GDK windows, and the
 * dialog has none until "realize", so SetDialogOwner must run before that signal.
 */
#include "platform/linux/gtk_owner_window.h"

#include <gdk/gdkx.h>

namespace platform {
namespace {

GdkDisplay* X11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return (display && GDK_IS_X11_DISPLAY(display)) ? display : nullptr;
}

void OnDialogRealized(GtkWidget* dialog, gpointer data) {
  GdkDisplay* display = X11Display();
  GdkWindow* own = gtk_widget_get_window(dialog);
  if (!display || !own) return;
  // The other process may close its window at any moment; the trap keeps the resulting X error
  // from ending this one.
  gdk_x11_display_error_trap_push(display);
  if (GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, GPOINTER_TO_SIZE(data))) {
    gdk_window_set_transient_for(own, foreign);
    g_object_unref(foreign);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace

GtkWindow* OwnGtkToplevel(NativeWindow owner) {
  GdkDisplay* display = X11Display();
  GdkWindow* window = (display && owner != 0) ? gdk_x11_window_lookup_for_display(display, owner) : nullptr;
  if (!window) return nullptr;
  gpointer widget = nullptr;
  // GTK stores the widget a GdkWindow belongs to as its user data.
  gdk_window_get_user_data(window, &widget);
  if (!widget || !GTK_IS_WIDGET(widget)) return nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(widget));
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

void SetDialogOwner(GtkWindow* dialog, NativeWindow owner) {
  if (owner == 0) return;
  if (GtkWindow* own = OwnGtkToplevel(owner)) {
    gtk_window_set_transient_for(dialog, own);
    return;
  }
  g_signal_connect(dialog, "realize", G_CALLBACK(OnDialogRealized), GSIZE_TO_POINTER(owner));
}

}  // namespace platform
