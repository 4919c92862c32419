#pragma once

#include "platform/linux/gtk_modal_loops.h"
#include "platform/message_box.h"

namespace platform {

// Message boxes as modal GTK message dialogs. Once the program ends
// (GtkModalLoops::EndAll) an open box closes and no new one is shown: both
// answer as a box closed without a button.
class GtkMessageBox final : public MessageBox {
 public:
  explicit GtkMessageBox(GtkModalLoops& modals) : modals_(modals) {}
  MessageBoxAnswer Show(NativeWindow owner, const std::string& text, const std::string& caption,
                        MessageBoxButtons buttons) override;

 private:
  GtkModalLoops& modals_;
};

}  // namespace platform
