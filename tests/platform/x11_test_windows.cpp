/*
 * Drives and inspects windows over Xlib for tests, each object holding a display connection of its
 * own. The connection is kept as a void pointer and cast back where it is used; when no display
 * can be opened it stays null, and the methods then do nothing or return an empty, zero or false
 * result. Xlib buffers requests, so the methods that change something end with XSync or XFlush to
 * get them to the server before the test goes on. Window ids are valid across connections, which
 * lets one object act on a window that another client made.
 */
#include "tests/platform/x11_test_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

namespace testsupport {
namespace {

// Xlib's default handler ends the process on an error. Another client's window can vanish between
// being listed and being asked about; with this handler the Xlib call reports failure through its
// return value instead.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Display* Open() {
  XSetErrorHandler(&IgnoreErrors);
  return XOpenDisplay(nullptr);
}

// The monotonic clock keeps timeouts right when the system time is changed. 2 s and 345000000 ns
// give 2345.
long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

X11Observer::X11Observer() : display_(Open()) {}

X11Observer::~X11Observer() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

std::vector<platform::NativeWindow> X11Observer::TopLevelsTitled(const std::string& title) const {
  std::vector<platform::NativeWindow> found;
  auto* display = static_cast<Display*>(display_);
  if (!display) return found;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Lists the direct children of the root only; windows nested deeper are not searched.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    // IsViewable also requires mapped ancestors. The name stays null for a window without one, and
    // Xlib allocates it otherwise, so it is freed whether or not it matches.
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display, children[i], &name) && name) {
      if (title == name) found.push_back(children[i]);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

platform::NativeWindow X11Observer::TransientFor(platform::NativeWindow window) const {
  Window owner = 0;
  if (!display_ || !XGetTransientForHint(static_cast<Display*>(display_), window, &owner)) return 0;
  return owner;
}

void X11Observer::AskToClose(platform::NativeWindow window) const {
  auto* display = static_cast<Display*>(display_);
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // Format 32 data is passed as longs; the first one names the protocol, the second carries the
  // time.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Sends the request without waiting for the window's owner to react, so a test has to wait for
  // the closing itself.
  XFlush(display);
}

unsigned X11Observer::SpaceKeyCode() const {
  // 0 is also the result when no key carries the symbol.
  return display_ ? XKeysymToKeycode(static_cast<Display*>(display_), XK_space) : 0;
}

void X11Observer::Resize(platform::NativeWindow window, int width, int height) const {
  if (!display_) return;
  XResizeWindow(static_cast<Display*>(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // On return the server has handled the request, but the owner may not yet have read the
  // resulting event.
  XSync(static_cast<Display*>(display_), False);
}

void X11Observer::Click(platform::NativeWindow window, int x, int y) const {
  auto* display = static_cast<Display*>(display_);
  if (!display) return;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  // Fake motion takes root coordinates. For a window whose corner is at (100, 50), the point (5,
  // 7) becomes (105, 57).
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  // The press goes to whatever lies under the pointer, so the motion has to come first. The last
  // argument is a delay in milliseconds, and CurrentTime is 0, meaning no wait.
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

bool X11Observer::FocusIsWithin(platform::NativeWindow window) const {
  auto* display = static_cast<Display*>(display_);
  if (!display) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // Climbs from the focused window through its parents. None (0) and PointerRoot are special focus
  // values, not windows that can be queried.
  for (Window at = focus; at != 0 && at != PointerRoot;) {
    if (at == window) return true;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    // Tested after the comparison above, so asking about the root itself still gives true.
    if (at == root) return false;
    at = parent;
  }
  return false;
}

KeyListeningWindow::KeyListeningWindow() {
  Display* display = Open();
  display_ = display;
  if (!display) return;
  const int screen = DefaultScreen(display);
  window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0, BlackPixel(display, screen),
                                BlackPixel(display, screen));
  // Selected before mapping, so no key event is missed once the window can have the focus.
  XSelectInput(display, window_, KeyPressMask | KeyReleaseMask);
  XMapWindow(display, window_);
  XSync(display, False);
}

KeyListeningWindow::~KeyListeningWindow() {
  if (auto* display = static_cast<Display*>(display_)) {
    XDestroyWindow(display, window_);
    XCloseDisplay(display);
  }
}

std::optional<unsigned> KeyListeningWindow::NextKeyPress(int timeoutMs) {
  auto* display = static_cast<Display*>(display_);
  if (!display) return std::nullopt;
  const long deadline = NowMs() + timeoutMs;
  for (;;) {
    // XPending also reads what has arrived without blocking, so XNextEvent never has to wait here.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyRelease) ++releases_;
      if (event.type == KeyPress) {
        // Copied now because the loop below reuses event.
        const unsigned pressed = event.xkey.keycode;
        // Its release was sent with it.
        XSync(display, False);
        // Empties the queue so that Releases is up to date on return. Further presses found here
        // are dropped, not kept for a later call.
        while (XPending(display)) {
          XNextEvent(display, &event);
          if (event.type == KeyRelease) ++releases_;
        }
        return pressed;
      }
    }
    const long left = deadline - NowMs();
    // Checked after the queue, so a timeout of 0 still picks up a press that has already arrived.
    if (left <= 0) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Sleeps until data arrives, 20 ms at most: with 50 ms left and no input it waits about 20, 20
    // and 10. The result is not needed, as the loop looks at the queue again either way.
    poll(&fd, 1, static_cast<int>(std::min(left, 20L)));
  }
  return std::nullopt;
}

HostEditorWindow::HostEditorWindow(int width, int height) {
  Display* display = Open();
  display_ = display;
  if (!display) return;
  const int screen = DefaultScreen(display);
  topLevel_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  child_ = XCreateSimpleWindow(display, topLevel_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               BlackPixel(display, screen), BlackPixel(display, screen));
  // A mapped child becomes viewable only with its parent, so mapping it first makes both appear
  // together.
  XMapWindow(display, child_);
  XMapWindow(display, topLevel_);
  XSync(display, False);
}

HostEditorWindow::~HostEditorWindow() {
  if (auto* display = static_cast<Display*>(display_)) {
    // Takes the child with it. A child that MoveInto has put elsewhere is no longer below this
    // window and goes when the connection closes.
    XDestroyWindow(display, topLevel_);
    XCloseDisplay(display);
  }
}

void HostEditorWindow::Hide() {
  if (auto* display = static_cast<Display*>(display_)) {
    // The child stays mapped and merely stops being viewable, so Show needs to map only the
    // top-level.
    XUnmapWindow(display, topLevel_);
    XSync(display, False);
  }
}

void HostEditorWindow::Show() {
  if (auto* display = static_cast<Display*>(display_)) {
    XMapWindow(display, topLevel_);
    XSync(display, False);
  }
}

void HostEditorWindow::MoveInto(const HostEditorWindow& other) {
  if (auto* display = static_cast<Display*>(display_)) {
    // The child keeps its id and still belongs to this object's connection, so Id stays valid, but
    // Hide and Show here no longer affect it.
    XReparentWindow(display, child_, other.topLevel_, 0, 0);
    XSync(display, False);
  }
}

}  // namespace testsupport
