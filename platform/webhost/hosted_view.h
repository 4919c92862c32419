#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/linux/webkit_web_controller.h"
#include "platform/remote/webhost_protocol.h"
#include "platform/web_download.h"
#include "platform/web_view_events.h"
#include "platform/webhost/window_map_watcher.h"

namespace platform {

class WebHostSession;

// One plug-in editor's web view inside the helper: the WebKit view embedded
// in the host's window, kept within the window's size as it changes, given
// the keyboard focus on a click, hidden while the host's window above it is
// (so the page draws nothing unseen), and reporting its events to the
// session. UI thread only.
class HostedView final : public WebViewEvents, public WebDownloadEvents {
 public:
  HostedView(WebHostSession& session, std::uint32_t id, std::unique_ptr<WebKitWebController> controller,
             NativeWindow parentWindow);
  ~HostedView() override;
  HostedView(const HostedView&) = delete;
  HostedView& operator=(const HostedView&) = delete;

  WebKitWebController& Controller() { return *controller_; }
  // Bounds as the plug-in asked for them; shown clamped to the parent.
  void SetBounds(const webhost::SetBounds& bounds);
  // Shown when the plug-in wants it shown and the host's windows are.
  void SetVisible(bool visible);

  void OnWebMessageReceived(const WebMessage& message) override;
  void OnPermissionRequested(PermissionRequest& request) override;
  void OnNavigationStarting(NavigationStarting& navigation) override;
  void OnNavigationCompleted(bool success) override;
  void OnNewWindowRequested(NewWindowRequest& request) override;
  void OnDownloadStarting(DownloadStarting& download) override;
  void DecideNavigationStarting(NavigationStarting navigation, Answer<NavigationStarting> answer) override;
  void DecidePermissionRequested(PermissionRequest request, Answer<PermissionRequest> answer) override;
  void DecideDownloadStarting(DownloadStarting download, Answer<DownloadStarting> answer) override;

  void OnBytesReceivedChanged(WebDownload& download) override;
  void OnStateChanged(WebDownload& download) override;

 private:
  static GdkFilterReturn OnParentEvent(GdkXEvent* event, GdkEvent*, gpointer self);
  static gboolean OnButtonPress(GtkWidget*, GdkEvent*, gpointer self);
  void ParentResized(int width, int height);
  void ApplyBounds();
  void ShowAsWanted();
  std::uint32_t DownloadId(WebDownload& download) const;

  WebHostSession& session_;
  const std::uint32_t id_;
  std::unique_ptr<WebKitWebController> controller_;
  const NativeWindow parentWindow_;
  GdkWindow* parent_ = nullptr;
  int parentWidth_ = 0;
  int parentHeight_ = 0;
  bool boundsSet_ = false;
  webhost::SetBounds requested_;
  bool wanted_ = true;
  WindowMapWatcher mapWatcher_{parentWindow_, [this](bool) { ShowAsWanted(); }};
  std::map<std::uint32_t, std::shared_ptr<WebDownload>> downloads_;
};

}  // namespace platform
