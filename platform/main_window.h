#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace platform {

// One entry of a menu popup: a command, or a separator (command 0). The
// text marks its mnemonic with "&"; a tab and what follows it are left out,
// since the window shows each command's accelerator itself.
struct MenuCommand {
  int command = 0;
  std::string text;
};

struct MenuPopup {
  std::string text;
  std::vector<MenuCommand> commands;
};

// Ctrl (and Shift when set) with a letter or a punctuation key, by its
// character on a US keyboard.
struct Accelerator {
  char key = 0;
  bool shift = false;
  int command = 0;
};

enum class ResizeKind { Restored, Maximized, Minimized };

// Physical pixels; left and top on the screen.
struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// What a main window reports, on the UI thread.
class MainWindowEvents {
 public:
  virtual ~MainWindowEvents() = default;
  virtual void OnCommand(int command) = 0;
  // The client area's new size in physical pixels.
  virtual void OnResized(ResizeKind kind, int clientWidth, int clientHeight) = 0;
  // The window moved to a screen of another pixel density.
  virtual void OnScaleChanged() = 0;
  // The close box or the window manager's close (Alt+F4).
  virtual void OnCloseRequested() = 0;
  virtual void OnTimer(int timerId) = 0;
};

// The program's top-level window: a menu bar, accelerators, and a client
// area into which the editor is embedded. Its outer size is the window's
// own content (the menu bar with the client area); the frame the window
// manager draws around it is not counted. UI thread only.
class MainWindow {
 public:
  virtual ~MainWindow() = default;

  virtual NativeWindow Id() const = 0;
  // The window the editor is embedded in; it spans the client area.
  virtual NativeWindow ClientWindow() const = 0;
  virtual void SetMenu(const std::vector<MenuPopup>& popups, const std::vector<Accelerator>& accelerators) = 0;
  // Takes the popup at that position off the menu bar; its accelerators
  // stay.
  virtual void RemoveMenuPopup(int position) = 0;
  virtual WindowRect OuterRect() const = 0;
  virtual WindowRect ClientRect() const = 0;
  virtual void MoveAndResize(int left, int top, int outerWidth, int outerHeight) = 0;
  virtual void Resize(int outerWidth, int outerHeight) = 0;
  // Bounds the outer size the user can drag the window to.
  virtual void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) = 0;
  virtual void Show() = 0;
  // Raises the window and gives it the keyboard focus.
  virtual void BringToFront() = 0;
  // Reports OnTimer(timerId) every intervalMs until stopped.
  virtual void StartTimer(int timerId, int intervalMs) = 0;
  virtual void StopTimer(int timerId) = 0;
  // Width and height of the primary screen in physical pixels.
  virtual WindowRect PrimaryScreen() const = 0;
  // How often the client area has been painted so far.
  virtual int ClientPaints() const = 0;
};

// Makes main windows; the window reports to events, which outlives it.
class MainWindowFactory {
 public:
  virtual ~MainWindowFactory() = default;
  // A hidden window with the title; nullptr without a windowing system.
  virtual std::unique_ptr<MainWindow> Create(const std::string& title, MainWindowEvents& events) = 0;
};

}  // namespace platform
