/*
 * Stands in for a web view in the helper. Calls go out as messages carrying id_, as long as Live()
 * holds; incoming messages are decoded, matched by controller or download id, and passed to the
 * sink. Questions about navigation, permissions and downloads are put to the sink synchronously,
 * and the answer is sent under the request's id once it returns. Script completions and downloads
 * wait in two maps until the helper reports on them or the link is lost.
 */
#include "platform/remote/remote_web_controller.h"

#include <utility>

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
  // closed_ is not tested here: after Close, questions already on their way still get an answer
  // and downloads still finish, though events_ is null.
  if (lost_ || link_->Connection() != connection_) {
    return;
  }
  switch (kind) {
    case wh::Kind::kScriptDone:
      if (const auto done = DecodeMessage<wh::ScriptDone>(payload); done && done->controller == id_) {
        const auto found = scripts_.find(done->script);
        if (found == scripts_.end()) return;
        // Moved out and erased first, so the completion may run further scripts or close the
        // controller, which clears scripts_.
        const ScriptCompletion completion = std::move(found->second);
        scripts_.erase(found);
        completion(done->resultJson);
      }
      break;
    case wh::Kind::kWebMessage:
      if (const auto message = DecodeMessage<wh::WebMessage>(payload); message && message->controller == id_ && events_) {
        events_->OnWebMessageReceived(WebMessage{message->json, message->sourceOrigin});
      }
      break;
    case wh::Kind::kNavigationStarting:
      if (const auto asked = DecodeMessage<wh::NavigationStarting>(payload); asked && asked->controller == id_) {
        NavigationStarting navigation{asked->uri};
        if (events_) events_->OnNavigationStarting(navigation);
        // Sent with or without a sink; without one, cancel keeps its default.
        link_->Send(wh::NavigationDecided{asked->request, navigation.cancel});
      }
      break;
    case wh::Kind::kNavigationCompleted:
      if (const auto done = DecodeMessage<wh::NavigationCompleted>(payload); done && done->controller == id_ && events_) {
        events_->OnNavigationCompleted(done->success);
      }
      break;
    case wh::Kind::kNewWindowRequested:
      if (const auto asked = DecodeMessage<wh::NewWindowRequested>(payload); asked && asked->controller == id_ && events_) {
        NewWindowRequest request{asked->uri};
        events_->OnNewWindowRequested(request);
      }
      break;
    case wh::Kind::kPermissionRequested:
      if (const auto asked = DecodeMessage<wh::PermissionRequested>(payload); asked && asked->controller == id_) {
        // A number above Other has no enumerator here and is shown to the sink as Unknown instead
        // of being cast.
        const bool known = asked->kind <= static_cast<std::uint32_t>(PermissionKind::Other);
        PermissionRequest request{known ? static_cast<PermissionKind>(asked->kind) : PermissionKind::Unknown, asked->origin};
        if (events_) events_->OnPermissionRequested(request);
        link_->Send(wh::PermissionDecided{asked->request, static_cast<std::uint32_t>(request.state)});
      }
      break;
    case wh::Kind::kDownloadStarting:
      if (const auto starting = DecodeMessage<wh::DownloadStarting>(payload); starting && starting->controller == id_) {
        OnDownloadStarting(*starting);
      }
      break;
    case wh::Kind::kDownloadProgress:
      // Matched by the download's id alone; an id not in downloads_ is ignored.
      if (const auto progress = DecodeMessage<wh::DownloadProgress>(payload)) {
        if (const auto found = downloads_.find(progress->download); found != downloads_.end()) {
          found->second->Progress(progress->bytesReceived, progress->totalBytes);
        }
      }
      break;
    case wh::Kind::kDownloadEnded:
      if (const auto ended = DecodeMessage<wh::DownloadEnded>(payload)) {
        const auto found = downloads_.find(ended->download);
        // Only the two end states count. With any other number the download stays in the map,
        // still in progress.
        const bool known = ended->state == static_cast<std::uint32_t>(WebDownloadState::Interrupted) ||
                           ended->state == static_cast<std::uint32_t>(WebDownloadState::Completed);
        if (found == downloads_.end() || !known) return;
        // The local pointer keeps the download alive while its sink runs, and a second end for the
        // same id finds nothing.
        const std::shared_ptr<RemoteWebDownload> download = std::move(found->second);
        downloads_.erase(found);
        download->End(static_cast<WebDownloadState>(ended->state), ended->bytesReceived, ended->totalBytes,
                      ended->resultFilePath);
      }
      break;
    default:
      break;
  }
}

// The sink gets the download object itself, so it can set its own events on it before any progress
// arrives, and it decides by changing args.
void RemoteWebController::OnDownloadStarting(const wh::DownloadStarting& starting) {
  auto download = std::make_shared<RemoteWebDownload>(starting.resultFilePath);
  DownloadStarting args{starting.mimeType, starting.resultFilePath, download};
  if (events_) events_->OnDownloadStarting(args);
  // The sink may have changed the path; the download and the answer to the helper must both carry
  // the final one.
  download->SetResultFilePath(args.resultFilePath);
  // Kept until the helper reports its end, refused ones too.
  downloads_.emplace(starting.download, download);
  link_->Send(wh::DownloadDecided{starting.request, args.cancel, args.handled, args.resultFilePath});
}

}  // namespace platform
