#pragma once

#include "platform/dialog_controls.h"

namespace platform {

// Dialogs as modal GTK windows whose controls sit where the template puts
// them, dialog units converted through the dialog font's size. Each
// control's widget is named "control-<id>".
class GtkDialogRunner final : public DialogRunner {
 public:
  int RunModal(NativeWindow owner, const DialogTemplate& dialog, DialogEvents& events) override;
};

}  // namespace platform
