#pragma once

#include "platform/dialog_controls.h"
#include "platform/linux/gtk_modal_loops.h"

namespace platform {

// Dialogs as modal GTK windows whose controls sit where the template puts
// them, dialog units converted through the dialog font's size. Each
// control's widget is named "control-<id>". Once the program ends
// (GtkModalLoops::EndAll) an open dialog ends with Cancel, without
// notifying its events, and no new one is shown (-1).
class GtkDialogRunner final : public DialogRunner {
 public:
  explicit GtkDialogRunner(GtkModalLoops& modals) : modals_(modals) {}
  int RunModal(NativeWindow owner, const DialogTemplate& dialog, DialogEvents& events) override;

 private:
  GtkModalLoops& modals_;
};

}  // namespace platform
