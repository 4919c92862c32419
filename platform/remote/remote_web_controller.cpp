#include "platform/remote/remote_web_controller.h"

#include <utility>

#include "platform/remote/message_dispatch.h"

namespace platform {

namespace wh = webhost;

// Build it while the link is connected: the connection number taken here ties the controller to
// that connection for good. It is read through link_, as the parameter has been moved from by
// then.
RemoteWebController::RemoteWebController(std::shared_ptr<WebHostLink> link, std::uint32_t id, NativeWindow parentWindow)
    : link_(std::move(link)), id_(id), connection_(link_->Connection()), parentWindow_(parentWindow) {
  link_->AddReceiver(this);
}

RemoteWebController::~RemoteWebController() {
  Close();
  // Downloads are shared with the sink and may outlive this controller, so their own sinks are
  // detached.
  for (const auto& [id, download] : downloads_) download->SetEvents(nullptr);
  link_->RemoveReceiver(this);
}

// The number is compared as well as the state: a controller made on connection 3 stays dead when
// the link is back as connection 4.
bool RemoteWebController::Live() const {
  return !closed_ && !lost_ && link_->IsConnected() && link_->Connection() == connection_;
}

void RemoteWebController::SetVisible(bool visible) { SendIfLive(wh::SetVisible{id_, visible}); }

void RemoteWebController::SetBounds(const WebBounds& bounds) {
  SendIfLive(wh::SetBounds{id_, bounds.left, bounds.top, bounds.right, bounds.bottom, 0.0});
}

// A factor not above zero is sent as 0.0, the value SetBounds sends too; 1.5 goes out as it is.
void RemoteWebController::SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) {
  SendIfLive(wh::SetBounds{id_, bounds.left, bounds.top, bounds.right, bounds.bottom, zoomFactor > 0 ? zoomFactor : 0.0});
}

void RemoteWebController::SetTransparentBackground() { SendIfLive(wh::SetTransparentBackground{{id_}}); }

void RemoteWebController::MoveFocus() { SendIfLive(wh::MoveFocus{{id_}}); }

void RemoteWebController::Close() {
  if (closed_) {
    return;
  }
  // Must go out before closed_ is set, since Live() is false from then on. Downloads are kept, so
  // they can still report their progress and end.
  SendIfLive(wh::CloseController{{id_}});
  closed_ = true;
  events_ = nullptr;
  scripts_.clear();
}

void RemoteWebController::ApplySettings(const WebViewSettings& settings) {
  SendIfLive(wh::ApplySettings{id_, settings.scriptEnabled, settings.defaultScriptDialogsEnabled,
                               settings.webMessagesEnabled, settings.defaultContextMenusEnabled, settings.devToolsEnabled});
}

void RemoteWebController::AddScriptAtDocumentStart(const std::string& script) {
  SendIfLive(wh::AddStartScript{id_, script});
}

void RemoteWebController::ExecuteScript(std::string_view script, ScriptCompletion completion) {
  if (!Live()) {
    return;
  }
  // Without a completion the script goes out with id 0 and nothing is recorded for its result.
  std::uint32_t scriptId = 0;
  if (completion) {
    scriptId = link_->NewId();
    scripts_.emplace(scriptId, std::move(completion));
  }
  // A script that was not sent gets no result, so its completion is dropped uncalled.
  if (!link_->Send(wh::ExecuteScript{id_, scriptId, std::string(script)})) {
    scripts_.erase(scriptId);
  }
}

void RemoteWebController::Navigate(const std::string& uri) { SendIfLive(wh::Navigate{id_, uri}); }

void RemoteWebController::NavigateToString(const std::string& html) { SendIfLive(wh::NavigateToString{id_, html}); }

void RemoteWebController::MapHostToFolder(const std::string& hostName, const std::string& folder) {
  SendIfLive(wh::MapHostToFolder{id_, hostName, folder});
}

void RemoteWebController::OnLinkLost() {
  // Stays set: a later reconnection of the link does not revive this controller.
  lost_ = true;
  scripts_.clear();
  // Whatever the helper was downloading ends with it.
  std::map<std::uint32_t, std::shared_ptr<RemoteWebDownload>> downloads;
  // Emptied before the sinks run, so nothing they cause can change the map being walked. Each
  // download ends with the figures and path it last had.
  downloads.swap(downloads_);
  for (const auto& [id, download] : downloads) {
    download->End(WebDownloadState::Interrupted, download->BytesReceived(), download->TotalBytesToReceive(),
                  download->ResultFilePath());
  }
}

void RemoteWebController::OnMessage(wh::Kind kind, std::string_view payload) {
  if (lost_ || link_->Connection() != connection_) {
    return;
  }
  const bool viewMessage =
      DispatchMessage<wh::ScriptDone, wh::WebMessage, wh::NavigationStarting, wh::NavigationCompleted,
                      wh::NewWindowRequested, wh::PermissionRequested, wh::DownloadStarting>(
          kind, payload, [this](const auto& message) {
            if (message.controller == id_) On(message);
          });
  if (!viewMessage) {
    DispatchMessage<wh::DownloadProgress, wh::DownloadEnded>(kind, payload,
                                                             [this](const auto& message) { On(message); });
  }
}

void RemoteWebController::On(const wh::ScriptDone& done) {
  const auto found = scripts_.find(done.script);
  if (found == scripts_.end()) return;
  const ScriptCompletion completion = std::move(found->second);
  scripts_.erase(found);
  completion(done.resultJson);
}

void RemoteWebController::On(const wh::WebMessage& message) {
  if (events_) events_->OnWebMessageReceived(WebMessage{message.json, message.sourceOrigin});
}

void RemoteWebController::On(const wh::NavigationStarting& asked) {
  NavigationStarting navigation{asked.uri};
  if (events_) events_->OnNavigationStarting(navigation);
  link_->Send(wh::NavigationDecided{asked.request, navigation.cancel});
}

void RemoteWebController::On(const wh::NavigationCompleted& done) {
  if (events_) events_->OnNavigationCompleted(done.success);
}

void RemoteWebController::On(const wh::NewWindowRequested& asked) {
  NewWindowRequest request{asked.uri};
  if (events_) events_->OnNewWindowRequested(request);
}

void RemoteWebController::On(const wh::PermissionRequested& asked) {
  const bool known = asked.kind <= static_cast<std::uint32_t>(PermissionKind::Other);
  PermissionRequest request{known ? static_cast<PermissionKind>(asked.kind) : PermissionKind::Unknown, asked.origin};
  if (events_) events_->OnPermissionRequested(request);
  link_->Send(wh::PermissionDecided{asked.request, static_cast<std::uint32_t>(request.state)});
}

void RemoteWebController::On(const wh::DownloadProgress& progress) {
  if (const auto found = downloads_.find(progress.download); found != downloads_.end()) {
    found->second->Progress(progress.bytesReceived, progress.totalBytes);
  }
}

void RemoteWebController::On(const wh::DownloadEnded& ended) {
  const auto found = downloads_.find(ended.download);
  const bool known = ended.state == static_cast<std::uint32_t>(WebDownloadState::Interrupted) ||
                     ended.state == static_cast<std::uint32_t>(WebDownloadState::Completed);
  if (found == downloads_.end() || !known) return;
  const std::shared_ptr<RemoteWebDownload> download = std::move(found->second);
  downloads_.erase(found);
  download->End(static_cast<WebDownloadState>(ended.state), ended.bytesReceived, ended.totalBytes,
                ended.resultFilePath);
}

void RemoteWebController::On(const wh::DownloadStarting& starting) {
  auto download = std::make_shared<RemoteWebDownload>(starting.resultFilePath);
  DownloadStarting args{starting.mimeType, starting.resultFilePath, download};
  if (events_) events_->OnDownloadStarting(args);
  download->SetResultFilePath(args.resultFilePath);
  // Kept until the helper reports its end, refused ones too.
  downloads_.emplace(starting.download, download);
  link_->Send(wh::DownloadDecided{starting.request, args.cancel, args.handled, args.resultFilePath});
}

}  // namespace platform
