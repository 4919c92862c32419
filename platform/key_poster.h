#pragma once

#include "platform/native_window.h"

namespace platform {

// Queues a key event to a window, as if the user had pressed the key there,
// so that a host behind an editor still receives keys the editor passes on.
class KeyPoster {
 public:
  virtual ~KeyPoster() = default;
  // virtualKey is a Windows virtual-key code. Returns without waiting for
  // the window to handle the event.
  virtual void PostKeyDown(NativeWindow window, int virtualKey) = 0;
};

}  // namespace platform
