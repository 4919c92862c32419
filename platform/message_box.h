#pragma once

#include <string>

#include "platform/native_window.h"

namespace platform {

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

// Modal message boxes with a text, a caption and their buttons. UI thread
// only; the UI thread's timers keep running while a box is open.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows the box above owner (0: no owner) and returns the button chosen.
  // A box closed without a button answers Ok, or No for Yes/No.
  virtual MessageBoxAnswer Show(NativeWindow owner, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons) = 0;
};

}  // namespace platform
