#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace testsupport {

// An X11 connection of the test's own, for looking at what other clients
// (the editor helper) show. X errors are ignored in this process.
class X11Observer {
 public:
  X11Observer();
  ~X11Observer();
  X11Observer(const X11Observer&) = delete;
  X11Observer& operator=(const X11Observer&) = delete;

  bool Valid() const { return display_ != nullptr; }
  // The mapped top-level windows whose title is title.
  std::vector<platform::NativeWindow> TopLevelsTitled(const std::string& title) const;
  // The window a window is kept above; 0 when none.
  platform::NativeWindow TransientFor(platform::NativeWindow window) const;
  // Asks a window to close, as a window manager does.
  void AskToClose(platform::NativeWindow window) const;
  // The key code of the space key.
  unsigned SpaceKeyCode() const;
  // Resizes another client's window, as its owner would.
  void Resize(platform::NativeWindow window, int width, int height) const;
  // Clicks with the first button inside window, x and y from its corner,
  // as the user would.
  void Click(platform::NativeWindow window, int x, int y) const;
  // The window that has the keyboard focus, and whether it lies inside
  // (or is) window.
  bool FocusIsWithin(platform::NativeWindow window) const;

 private:
  void* display_ = nullptr;
};

// A top-level window that listens for keys, as a host's window would.
class KeyListeningWindow {
 public:
  KeyListeningWindow();
  ~KeyListeningWindow();
  KeyListeningWindow(const KeyListeningWindow&) = delete;
  KeyListeningWindow& operator=(const KeyListeningWindow&) = delete;

  platform::NativeWindow Id() const { return window_; }
  // The key code of the next key press within timeoutMs; nothing when none
  // comes. Release events are counted in Releases.
  std::optional<unsigned> NextKeyPress(int timeoutMs);
  int Releases() const { return releases_; }

 private:
  void* display_ = nullptr;
  platform::NativeWindow window_ = 0;
  int releases_ = 0;
};

// A host's editor window: a top-level window holding the window the editor
// is given, which the host hides and shows again by unmapping and mapping
// the top-level alone, as hosts do when the user closes the editor.
class HostEditorWindow {
 public:
  HostEditorWindow(int width, int height);
  ~HostEditorWindow();
  HostEditorWindow(const HostEditorWindow&) = delete;
  HostEditorWindow& operator=(const HostEditorWindow&) = delete;

  // The window for the editor.
  platform::NativeWindow Id() const { return child_; }
  void Hide();
  void Show();
  // Moves the editor's window into other's top-level, as a host moves an
  // editor between its windows.
  void MoveInto(const HostEditorWindow& other);

 private:
  void* display_ = nullptr;
  platform::NativeWindow topLevel_ = 0;
  platform::NativeWindow child_ = 0;
};

}  // namespace testsupport
