#pragma once

#include "platform/key_poster.h"

namespace platform {

// Posts keys as X11 key events (a press and its release) to a window of any
// client, over GDK's X connection; the event goes on to the nearest
// ancestor that listens for keys. Keys without an X11 symbol in the table
// of Windows virtual-key codes are dropped, as are keys for windows that do
// not exist. Needs GTK initialised on an X11 display.
class X11KeyPoster final : public KeyPoster {
 public:
  void PostKeyDown(NativeWindow window, int virtualKey) override;
};

// The X11 key symbol of a Windows virtual-key code (US layout, letters in
// lower case); 0 when it has none here.
unsigned long KeySymOfVirtualKey(int virtualKey);

}  // namespace platform
