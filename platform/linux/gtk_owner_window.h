#pragma once

#include <gtk/gtk.h>

#include "platform/native_window.h"

namespace platform {

// The GTK top-level window of this process that holds the X11 window
// owner; nullptr when the window is not one of this process's.
GtkWindow* OwnGtkToplevel(NativeWindow owner);

// Keeps dialog above owner: through GTK when owner is one of this
// process's windows, through X11 once the dialog is realized otherwise.
void SetDialogOwner(GtkWindow* dialog, NativeWindow owner);

}  // namespace platform
