#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web_download.h"

namespace platform {

// A message the page posted with window.chrome.webview.postMessage.
struct WebMessage {
  // The JSON form of the posted value.
  std::string json;
  // Origin of the top document that posted it ("scheme://host[:port]").
  std::string sourceOrigin;
};

struct NavigationStarting {
  std::string uri;
  // Set by the handler to stop the navigation.
  bool cancel = false;
};

struct NewWindowRequest {
  std::string uri;
  // Set by the handler when it took care of the request; otherwise the
  // engine's own handling follows.
  bool handled = false;
};

enum class PermissionKind { Unknown, Microphone, Camera, Geolocation, Notifications, Other };
enum class PermissionState { Default, Allow, Deny };

struct PermissionRequest {
  PermissionKind kind = PermissionKind::Unknown;
  // Origin of the document that asks.
  std::string origin;
  // Default leaves the decision to the engine.
  PermissionState state = PermissionState::Default;
};

struct DownloadStarting {
  std::string mimeType;
  // The engine's proposal: its download folder and the suggested file name.
  std::string resultFilePath;
  std::shared_ptr<WebDownload> download;
  // Set by the handler: where to write (empty: nowhere, the download fails),
  // whether to cancel it, and whether it hid the engine's own interface.
  bool cancel = false;
  bool handled = false;
};

// Receives the events of one web view. Every handler runs on the UI thread
// and must not throw.
class WebViewEvents {
 public:
  // Gets the event as the handler decided it.
  template <class Event>
  using Answer = std::function<void(const Event& decided)>;

  virtual ~WebViewEvents() = default;
  virtual void OnWebMessageReceived(const WebMessage& message) = 0;
  virtual void OnPermissionRequested(PermissionRequest& request) = 0;
  virtual void OnNavigationStarting(NavigationStarting& navigation) = 0;
  // After every top-level navigation; success is false when it failed.
  virtual void OnNavigationCompleted(bool success) = 0;
  virtual void OnNewWindowRequested(NewWindowRequest& request) = 0;
  virtual void OnDownloadStarting(DownloadStarting& download) = 0;

  // The three decisions as an engine that can wait asks for them: answer
  // runs once, now or later on the UI thread, and the engine holds its own
  // decision until then (an answer after the view is closed is ignored).
  // These defaults answer at once through the handlers above; a sink that
  // asks elsewhere answers later.
  virtual void DecideNavigationStarting(NavigationStarting navigation, Answer<NavigationStarting> answer);
  virtual void DecidePermissionRequested(PermissionRequest request, Answer<PermissionRequest> answer);
  virtual void DecideDownloadStarting(DownloadStarting download, Answer<DownloadStarting> answer);
};

}  // namespace platform
