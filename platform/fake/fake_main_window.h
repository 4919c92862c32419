/*
 * Keeps a main window, its factory and a window capture in memory. Calls from the program land in
 * public fields, and a test sets the same fields to steer what the getters return. Nothing happens
 * by itself: a timer is a map entry until Fire reports its tick, and a resize changes the stored
 * client size without notifying the events. The window holds its events by reference, so they must
 * outlive it.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_window.h"
#include "platform/window_capture.h"

namespace platform {

// A main window whose geometry a test reads and sets: the outer size is the
// client size plus a fixed menu bar.
class FakeMainWindow final : public MainWindow {
 public:
  static constexpr int kMenuBarHeight = 24;

  explicit FakeMainWindow(MainWindowEvents& events) : events(events) {}

  NativeWindow Id() const override { return 0x1000; }
  NativeWindow ClientWindow() const override { return 0x2000; }
  void SetMenu(const std::vector<MenuPopup>& menu, const std::vector<Accelerator>& keys) override {
    popups = menu;
    accelerators = keys;
  }
  void RemoveMenuPopup(int position) override {
    // Later popups move down one place, so removing position 1 of three makes the former position
    // 2 the new 1. A position outside the menu is ignored.
    if (position >= 0 && position < static_cast<int>(popups.size())) popups.erase(popups.begin() + position);
  }
  // The default 200 x 100 client area gives an outer size of 200 x 124.
  WindowRect OuterRect() const override { return WindowRect{left, top, clientWidth, clientHeight + kMenuBarHeight}; }
  WindowRect ClientRect() const override { return WindowRect{0, kMenuBarHeight, clientWidth, clientHeight}; }
  void MoveAndResize(int newLeft, int newTop, int outerWidth, int outerHeight) override {
    left = newLeft;
    top = newTop;
    // Goes through Resize, so a move is also logged in resizes, even when the size stays the same.
    Resize(outerWidth, outerHeight);
  }
  void Resize(int outerWidth, int outerHeight) override {
    clientWidth = outerWidth;
    // The inverse of OuterRect: an outer height of 224 leaves 200 for the client area.
    clientHeight = outerHeight - kMenuBarHeight;
    resizes.push_back({outerWidth, outerHeight});
  }
  void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) override {
    // Here the rectangle's first two values are the minimum width and height, the last two the
    // maximum; they are stored but not applied by Resize.
    limits = WindowRect{minWidth, minHeight, maxWidth, maxHeight};
  }
  void Show() override { shown = true; }
  void BringToFront() override { ++broughtToFront; }
  void StartTimer(int timerId, int intervalMs) override { timers[timerId] = intervalMs; }
  void StopTimer(int timerId) override { timers.erase(timerId); }
  WindowRect PrimaryScreen() const override { return WindowRect{0, 0, 1920, 1080}; }
  int ClientPaints() const override { return paints; }

  // The timer's tick, as the window would report it.
  void Fire(int timerId) {
    // A timer that was stopped or never started stays silent.
    if (timers.count(timerId)) events.OnTimer(timerId);
  }

  MainWindowEvents& events;
  std::vector<MenuPopup> popups;
  std::vector<Accelerator> accelerators;
  int left = 0;
  int top = 0;
  int clientWidth = 200;
  int clientHeight = 100;
  std::vector<std::pair<int, int>> resizes;
  std::optional<WindowRect> limits;
  bool shown = false;
  int broughtToFront = 0;
  int paints = 0;
  std::map<int, int> timers;
};

// Makes FakeMainWindows and keeps the last one reachable while it lives.
class FakeMainWindowFactory final : public MainWindowFactory {
 public:
  std::unique_ptr<MainWindow> Create(const std::string& title, MainWindowEvents& events) override {
    titles.push_back(title);
    if (fail) return nullptr;
    auto window = std::make_unique<FakeMainWindow>(events);
    last = window.get();
    return window;
  }

  std::vector<std::string> titles;
  bool fail = false;
  FakeMainWindow* last = nullptr;
};

// Captures a picture the test sets, or nothing.
class FakeWindowCapture final : public WindowCapture {
 public:
  std::optional<CapturedImage> CaptureClientArea(NativeWindow window) override {
    windows.push_back(window);
    return image;
  }

  std::optional<CapturedImage> image;
  std::vector<NativeWindow> windows;
};

}  // namespace platform
