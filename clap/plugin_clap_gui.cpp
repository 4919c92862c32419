/*
 * Answers the host's CLAP GUI calls for an X11 editor embedded in a host window. The calls share
 * editorOpen and parentWindow, which track the attachment, and viewWidth and viewHeight, which
 * hold the size reported back. GuiSetParent attaches the editor and remembers the window, so that
 * GuiHide can detach it and a later GuiShow can attach it again without a new parent. GuiDestroy
 * forgets the window, after which GuiShow fails until a parent is set.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "clap/plugin_clap.h"

namespace plugkit {
namespace {

bool IsEmbeddedX11(const char* api, bool isFloating) {
  return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

// Sizes above INT_MAX become INT_MAX, so the result cannot turn negative: 4294967295 gives
// 2147483647.
int ToInt(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX)); }

}  // namespace

bool PluginCLAP::OffersGui() const { return hasEditor; }

bool PluginCLAP::GuiIsApiSupported(const char* api, bool isFloating) { return IsEmbeddedX11(api, isFloating); }

bool PluginCLAP::GuiCreate(const char* api, bool isFloating) {
  if (!hasEditor || !IsEmbeddedX11(api, isFloating)) return false;
  // The editor lives on the host's run loop; a host that gives neither
  // timers nor descriptors could never serve it.
  if (hostScheduler_ != nullptr && !hostScheduler_->HasTimerSupport() && !hostScheduler_->HasFdSupport()) {
    log.Write(platform::LogLevel::Warning,
              "no editor: the host offers neither clap.timer-support nor clap.posix-fd-support");
    return false;
  }
  // Nothing is built yet; the editor is attached once GuiSetParent supplies a window.
  return true;
}

void PluginCLAP::GuiDestroy() {
  DetachEditor();
  editorOpen = false;
  parentWindow = 0;
}

bool PluginCLAP::GuiSetScale(double scale) {
  // NaN <= 0.0 is false and infinity is positive, so the comparison alone would let both through;
  // isfinite stops them.
  if (!hasEditor || !std::isfinite(scale) || scale <= 0.0) return false;
  ApplyDisplayScale(static_cast<float>(scale));
  return true;
}

bool PluginCLAP::GuiGetSize(std::uint32_t& width, std::uint32_t& height) {
  if (!hasEditor) return false;
  // A negative size would wrap to a huge unsigned one, so it is reported as 0.
  width = static_cast<std::uint32_t>(std::max(viewWidth, 0));
  height = static_cast<std::uint32_t>(std::max(viewHeight, 0));
  return true;
}

bool PluginCLAP::GuiCanResize() { return hasEditor && hostCanResize; }

bool PluginCLAP::GuiAdjustSize(std::uint32_t& width, std::uint32_t& height) {
  if (!hasEditor) return false;
  int w = ToInt(width);
  int h = ToInt(height);
  ClampEditorSize(w, h);
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  return true;
}

bool PluginCLAP::GuiSetSize(std::uint32_t width, std::uint32_t height) {
  if (!hasEditor) return false;
  const int w = ToInt(width);
  const int h = ToInt(height);
  HandleParentResize(w, h);
  // The size queries answer what the host set, so it never snaps back.
  viewWidth = w;
  viewHeight = h;
  return true;
}

bool PluginCLAP::GuiSetParent(const clap_window& window) {
  if (!hasEditor || window.api == nullptr || std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0) {
    return false;
  }
  // A new parent while the editor is open detaches it from the old window first, so it is not
  // attached twice.
  if (editorOpen) DetachEditor();
  AttachEditor(window.x11);
  parentWindow = window.x11;
  editorOpen = true;
  return true;
}

bool PluginCLAP::GuiShow() {
  if (!hasEditor || editorOpen || parentWindow == 0) return false;
  AttachEditor(parentWindow);
  editorOpen = true;
  return true;
}

bool PluginCLAP::GuiHide() {
  if (!hasEditor) return false;
  DetachEditor();
  editorOpen = false;
  return true;
}

bool PluginCLAP::ResizeHostWindow(int width, int height) {
  if (!hasEditor) return true;
  // An unchanged size sends the host no request.
  if (width != viewWidth || height != viewHeight) {
    if (const clap_host_gui* gui = hostProxy.Gui()) {
      gui->request_resize(hostProxy.Host(), static_cast<std::uint32_t>(std::max(width, 0)),
                          static_cast<std::uint32_t>(std::max(height, 0)));
    }
  }
  viewWidth = width;
  viewHeight = height;
  return true;
}

}  // namespace plugkit
