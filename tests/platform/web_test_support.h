#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace testsupport {

// Runs the default GLib main context (so its descriptors are served as they
// become ready) until done() holds or timeoutMs pass; returns done().
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the default main context for ms, whatever happens.
void RunLoopFor(int ms);

// The editor page's background colour (--bg in resources/web/style.css): a
// good share of it in a window shows that the product's page is drawn there,
// not an error page or a blank view.
inline constexpr std::uint32_t kEditorPageBackground = 0x07080c;

// A top-level X11 window made over a connection of its own, as a plug-in
// host would give an editor, with pixels read back from the server.
class ForeignX11Window {
 public:
  ForeignX11Window(int width, int height);
  ~ForeignX11Window();
  ForeignX11Window(const ForeignX11Window&) = delete;
  ForeignX11Window& operator=(const ForeignX11Window&) = delete;

  platform::NativeWindow Id() const { return window_; }
  bool Valid() const { return display_ != nullptr && window_ != 0; }
  // Share of the window's pixels that are within 8 per channel of rgb
  // (0xRRGGBB); 0 when they cannot be read.
  double ShareOfColor(std::uint32_t rgb) const;
  // The window's pixels as rows of 8-bit R, G, B; empty when they cannot be
  // read.
  std::vector<std::uint8_t> CaptureRgb() const;
  // Resizes the window, as a host resizes an editor's window.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  // The Xlib connection (Display*), kept opaque so Xlib's macros stay out
  // of the tests.
  void* display_ = nullptr;
  platform::NativeWindow window_ = 0;
  int width_;
  int height_;
};

// Sum over this process's WebKit child processes of their resident memory
// now and at its peak, in KiB.
struct WebProcessMemory {
  long residentKiB = 0;
  long peakResidentKiB = 0;
  int processes = 0;
};
WebProcessMemory MeasureWebProcessMemory();
// The same over a process and everything below it.
WebProcessMemory MeasureProcessTreeMemory(long root);
// How many children of parent have this name (as /proc shows it, at most
// 15 characters).
int ChildrenNamed(long parent, const std::string& name);

// CPU time (user and system) used so far by this process's WebKit child
// processes together, and by this process itself, in seconds.
struct ProcessCpuTimes {
  double webProcesses = 0;
  double self = 0;
};
ProcessCpuTimes MeasureProcessCpuTimes();

}  // namespace testsupport
