#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/native_window.h"
#include "platform/remote/remote_web_download.h"
#include "platform/remote/webhost_link.h"
#include "platform/web_controller.h"
#include "platform/web_view.h"
#include "platform/web_view_events.h"

namespace platform {

// A web view that lives in the editor helper: every call goes there as a
// message, and its events and questions come back to the sink. Once the
// connection it was made on is gone, it shows nothing, drops its scripts
// (their completions are never called) and reports its downloads
// interrupted. UI thread only.
class RemoteWebController final : public WebController, public WebView, public WebHostLink::Receiver {
 public:
  RemoteWebController(std::shared_ptr<WebHostLink> link, std::uint32_t id, NativeWindow parentWindow);
  ~RemoteWebController() override;
  RemoteWebController(const RemoteWebController&) = delete;
  RemoteWebController& operator=(const RemoteWebController&) = delete;

  WebView& View() override { return *this; }
  void SetVisible(bool visible) override;
  void SetBounds(const WebBounds& bounds) override;
  void SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) override;
  void SetTransparentBackground() override;
  void MoveFocus() override;
  void Close() override;

  void ApplySettings(const WebViewSettings& settings) override;
  void AddScriptAtDocumentStart(const std::string& script) override;
  void ExecuteScript(std::string_view script, ScriptCompletion completion) override;
  void Navigate(const std::string& uri) override;
  void NavigateToString(const std::string& html) override;
  void MapHostToFolder(const std::string& hostName, const std::string& folder) override;
  void SetEvents(WebViewEvents* events) override { events_ = events; }

  void OnMessage(webhost::Kind kind, std::string_view payload) override;
  void OnLinkLost() override;

  std::uint32_t Id() const { return id_; }
  NativeWindow ParentWindow() const { return parentWindow_; }
  // Still backed by a view in the helper.
  bool Live() const;

 private:
  template <class Message>
  void SendIfLive(const Message& message) {
    if (Live()) link_->Send(message);
  }
  // The helper's messages for this view, one handler a kind.
  void On(const webhost::ScriptDone& done);
  void On(const webhost::WebMessage& message);
  void On(const webhost::NavigationStarting& asked);
  void On(const webhost::NavigationCompleted& done);
  void On(const webhost::NewWindowRequested& asked);
  void On(const webhost::PermissionRequested& asked);
  void On(const webhost::DownloadStarting& starting);
  void On(const webhost::DownloadProgress& progress);
  void On(const webhost::DownloadEnded& ended);

  const std::shared_ptr<WebHostLink> link_;
  const std::uint32_t id_;
  const std::uint32_t connection_;
  const NativeWindow parentWindow_;
  WebViewEvents* events_ = nullptr;
  bool closed_ = false;
  bool lost_ = false;
  std::map<std::uint32_t, ScriptCompletion> scripts_;
  std::map<std::uint32_t, std::shared_ptr<RemoteWebDownload>> downloads_;
};

}  // namespace platform
