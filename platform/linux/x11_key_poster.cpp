/*
 * Turns a Windows virtual-key code into an X11 key symbol, the symbol into a keycode of the
 * server's current keyboard mapping, and sends that keycode to the window as a press followed by
 * its release. A key that fails either lookup, a missing X11 display or a zero window ends the
 * call before anything is sent.
 */
#include "platform/linux/x11_key_poster.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {

unsigned long KeySymOfVirtualKey(int virtualKey) {
  if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + static_cast<unsigned long>(virtualKey - '0');
  // Letters map to the lower-case symbols: 'C' gives XK_a + 2, which is XK_c.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + static_cast<unsigned long>(virtualKey - 'A');
  // The function key symbols are consecutive, so 0x74 gives XK_F1 + 4, which is XK_F5.
  if (virtualKey >= 0x70 && virtualKey <= 0x7B) return XK_F1 + static_cast<unsigned long>(virtualKey - 0x70);
  switch (virtualKey) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0D: return XK_Return;
    case 0x10: return XK_Shift_L;
    case 0x11: return XK_Control_L;
    case 0x12: return XK_Alt_L;
    case 0x13: return XK_Pause;
    case 0x14: return XK_Caps_Lock;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    default: return 0;
  }
}

void X11KeyPoster::PostKeyDown(NativeWindow window, int virtualKey) {
  GdkDisplay* display = gdk_display_get_default();
  const unsigned long keySym = KeySymOfVirtualKey(virtualKey);
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0 || keySym == 0) {
    return;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const KeyCode keyCode = XKeysymToKeycode(xdisplay, keySym);
  if (keyCode == 0) {
    return;
  }
  // Zeroed, so state reports no modifier as held.
  XKeyEvent event{};
  event.display = xdisplay;
  event.window = window;
  event.root = DefaultRootWindow(xdisplay);
  event.time = CurrentTime;
  event.same_screen = True;
  event.keycode = keyCode;
  // The window belongs to another client and may be gone already.
  gdk_x11_display_error_trap_push(display);
  event.type = KeyPress;
  XSendEvent(xdisplay, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
  event.type = KeyRelease;
  XSendEvent(xdisplay, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
  // XSendEvent only queues its requests in Xlib's buffer; the flush hands them to the server
  // without waiting for a reply.
  XFlush(xdisplay);
  // Does not wait either: GDK notes which requests the trap covered and ignores their errors even
  // when they arrive later.
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace platform
