#pragma once

namespace platform {

// A window of the windowing system: an X11 window id (XID). 0 is no window.
using NativeWindow = unsigned long;

}  // namespace platform
