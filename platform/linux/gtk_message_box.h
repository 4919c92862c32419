#pragma once

#include "platform/message_box.h"

namespace platform {

// Message boxes as modal GTK message dialogs.
class GtkMessageBox final : public MessageBox {
 public:
  MessageBoxAnswer Show(NativeWindow owner, const std::string& text, const std::string& caption,
                        MessageBoxButtons buttons) override;
};

}  // namespace platform
