#include "webview/web_view2_events.h"

#include "webview/iweb_view.h"
#include "webview/web_view2_host.h"

namespace plugkit {
namespace {

// The engine calls these across a boundary no exception may cross.
template <typename Body>
void WithoutThrowing(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

void WebView2Events::OnWebMessageReceived(const platform::WebMessage& message) {
  WithoutThrowing([&] {
    if (message.sourceOrigin == WebView2Host::PageOrigin()) {
      host_.Owner().HandlePageMessage(message.json.c_str());
    }
  });
}

void WebView2Events::OnPermissionRequested(platform::PermissionRequest& request) {
  WithoutThrowing([&] {
    const bool mediaDevice = request.kind == platform::PermissionKind::Microphone ||
                        request.kind == platform::PermissionKind::Camera;
    if (mediaDevice && request.origin == WebView2Host::PageOrigin()) {
      request.state = platform::PermissionState::Allow;
    }
  });
}

void WebView2Events::OnNavigationStarting(platform::NavigationStarting& navigation) {
  WithoutThrowing([&] {
    if (!host_.Owner().AllowNavigation(navigation.uri.c_str())) {
      navigation.cancel = true;
    }
  });
}

void WebView2Events::OnNavigationCompleted(bool success) {
  WithoutThrowing([&] {
    if (success) {
      host_.Owner().HandlePageLoaded();
    }
  });
}

void WebView2Events::OnNewWindowRequested(platform::NewWindowRequest& request) {
  WithoutThrowing([&] {
    if (!host_.Services().network.IsConnected()) {
      return;
    }
    if (host_.Services().shell.OpenWebAddress(request.uri.c_str())) {
      request.handled = true;
    }
  });
}

void WebView2Events::OnDownloadStarting(platform::DownloadStarting& download) {
  WithoutThrowing([&] { host_.OnDownloadStarting(download); });
}

void WebView2Events::OnBytesReceivedChanged(platform::WebDownload& download) {
  WithoutThrowing([&] {
    host_.Owner().HandleDownloadProgress(download.BytesReceived(), download.TotalBytesToReceive());
  });
}

void WebView2Events::OnStateChanged(platform::WebDownload& download) {
  WithoutThrowing([&] {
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
