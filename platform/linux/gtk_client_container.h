#pragma once

#include <gtk/gtk.h>

#include "platform/native_window.h"

namespace platform {

// The client area of a top-level window of this process: the container an
// editor's view goes into as a child widget. Windows of this process are
// named by the top-level's X11 window; the container has no window of its
// own (a native child window keeps GTK from painting a view that is not
// composited).

// Makes container the client area of toplevel, for as long as both live.
void MarkClientContainer(GtkWidget* toplevel, GtkWidget* container);
// The client area's container of the window of this process; nullptr for
// another process's window or one without a client area.
GtkWidget* ClientContainerOf(NativeWindow window);

}  // namespace platform
