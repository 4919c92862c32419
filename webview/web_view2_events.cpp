/*
 * Receives the engine's events for one web view and passes them to the host or its owner, each
 * handler running its body inside WithoutThrowing. Answers travel back through the event object: a
 * handler that leaves its fields alone leaves the engine's own choice in force. The handlers keep
 * no state of their own beyond the reference to the host.
 */
#include "webview/web_view2_events.h"

#include "webview/iweb_view.h"
#include "webview/web_view2_host.h"

namespace plugkit {
namespace {

// The engine calls these across a boundary no exception may cross; what is
// caught goes to the owner's log under the event's name.
template <typename Body>
void WithoutThrowing(IWebView& owner, const char* event, Body&& body) noexcept {
  // The body runs before this returns, so the handlers' lambdas may capture their arguments by
  // reference.
  try {
    body();
  } catch (...) {
    owner.LogCaughtException(event);
  }
}

}  // namespace

void WebView2Events::OnWebMessageReceived(const platform::WebMessage& message) {
  WithoutThrowing(host_.Owner(), "web message", [&] {
    // A message from another origin is dropped without a log entry.
    if (message.sourceOrigin == WebView2Host::PageOrigin()) {
      host_.Owner().HandlePageMessage(message.json.c_str());
    }
  });
}

void WebView2Events::OnPermissionRequested(platform::PermissionRequest& request) {
  WithoutThrowing(host_.Owner(), "permission request", [&] {
    const bool mediaDevice = request.kind == platform::PermissionKind::Microphone ||
                        request.kind == platform::PermissionKind::Camera;
    // Both conditions must hold; otherwise state keeps the value the engine gave it.
    if (mediaDevice && request.origin == WebView2Host::PageOrigin()) {
      request.state = platform::PermissionState::Allow;
    }
  });
}

void WebView2Events::OnNavigationStarting(platform::NavigationStarting& navigation) {
  WithoutThrowing(host_.Owner(), "navigation starting", [&] {
    if (!host_.Owner().AllowNavigation(navigation.uri.c_str())) {
      navigation.cancel = true;
    }
  });
}

void WebView2Events::OnNavigationCompleted(bool success) {
  WithoutThrowing(host_.Owner(), "navigation completed", [&] { host_.OnNavigationCompleted(success); });
}

void WebView2Events::OnNewWindowRequested(platform::NewWindowRequest& request) {
  WithoutThrowing(host_.Owner(), "new window request", [&] {
    // Offline, handled is not set, so the engine still deals with the request.
    if (!host_.Services().network.IsConnected()) {
      return;
    }
    // Marked handled only once the shell reports success; after a failed open the request stays
    // with the engine.
    if (host_.Services().shell.OpenWebAddress(request.uri.c_str())) {
      request.handled = true;
    }
  });
}

void WebView2Events::OnDownloadStarting(platform::DownloadStarting& download) {
  WithoutThrowing(host_.Owner(), "download starting", [&] { host_.OnDownloadStarting(download); });
}

void WebView2Events::OnBytesReceivedChanged(platform::WebDownload& download) {
  WithoutThrowing(host_.Owner(), "download progress", [&] {
    host_.Owner().HandleDownloadProgress(download.BytesReceived(), download.TotalBytesToReceive());
  });
}

void WebView2Events::OnStateChanged(platform::WebDownload& download) {
  WithoutThrowing(host_.Owner(), "download state", [&] {
    // Only the two final states finish the download, with false for interrupted and true for
    // completed. InProgress needs nothing here, since byte counts arrive through
    // OnBytesReceivedChanged.
    switch (download.State()) {
      case platform::WebDownloadState::Interrupted:
        host_.FinishDownload(download, false);
        break;
      case platform::WebDownloadState::Completed:
        host_.FinishDownload(download, true);
        break;
      case platform::WebDownloadState::InProgress:
        break;
    }
  });
}

}  // namespace plugkit
