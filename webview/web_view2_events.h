#pragma once

#include "platform/web_download.h"
#include "platform/web_view_events.h"

namespace plugkit {

class WebView2Host;

// The event handlers of one host's web view: they turn the engine's events
// into the owner's IWebView hooks and decide what the framework decides
// itself (microphone and camera permissions, new windows shown in the
// system browser). No exception leaves them; the owner logs what they
// caught.
class WebView2Events final : public platform::WebViewEvents, public platform::WebDownloadEvents {
 public:
  explicit WebView2Events(WebView2Host& host) : host_(host) {}

  // Messages reach HandlePageMessage only from the page's own origin.
  void OnWebMessageReceived(const platform::WebMessage& message) override;
  // Allows microphone and camera for the page's own origin; every other
  // request is left to the engine.
  void OnPermissionRequested(platform::PermissionRequest& request) override;
  void OnNavigationStarting(platform::NavigationStarting& navigation) override;
  void OnNavigationCompleted(bool success) override;
  // Opens the address in the system browser when online.
  void OnNewWindowRequested(platform::NewWindowRequest& request) override;
  void OnDownloadStarting(platform::DownloadStarting& download) override;

  void OnBytesReceivedChanged(platform::WebDownload& download) override;
  void OnStateChanged(platform::WebDownload& download) override;

 private:
  WebView2Host& host_;
};

}  // namespace plugkit
