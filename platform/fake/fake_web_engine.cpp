/*
 * Stands in for a web engine by holding each asynchronous creation in a queue until a test
 * completes the oldest one. A completed engine request yields an environment, whose own requests
 * yield controllers, and the completions run inside the CompleteNext calls. A controller records
 * what it is told to do and passes fired events straight to its sink, so a handler's decision can
 * be read back as soon as the call returns. Each environment shares a list of living controllers
 * with the controllers it makes.
 */
#include "platform/fake/fake_web_engine.h"

#include <algorithm>

namespace platform {

void FakeWebDownload::Receive(std::int64_t bytesReceived, std::int64_t totalBytes) {
  bytesReceived_ = bytesReceived;
  totalBytes_ = totalBytes;
  // The counts are stored first because the sink gets just the download and reads them from it:
  // after Receive(50, 200) it sees 50 of 200.
  if (events_) {
    events_->OnBytesReceivedChanged(*this);
  }
}

void FakeWebDownload::Finish(WebDownloadState state) {
  state_ = state;
  if (events_) {
    events_->OnStateChanged(*this);
  }
}

FakeWebController::FakeWebController(NativeWindow parentWindow, std::shared_ptr<std::vector<FakeWebController*>> live)
    : parentWindow_(parentWindow), live_(std::move(live)) {
  // The controller lists itself by raw pointer and removes itself in its destructor. It co-owns
  // the list, so that removal works even after the environment is gone.
  live_->push_back(this);
}

FakeWebController::~FakeWebController() { live_->erase(std::remove(live_->begin(), live_->end(), this), live_->end()); }

void FakeWebController::SetBounds(const WebBounds& bounds) { boundsSet_.emplace_back(bounds, 1.0); }

void FakeWebController::SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) {
  boundsSet_.emplace_back(bounds, zoomFactor);
}

void FakeWebController::Close() {
  closed_ = true;
  // A closed view completes nothing more.
  for (ExecutedScript& script : scripts_) {
    // The script text stays on record; only the callable goes, along with whatever it captured.
    script.completion = nullptr;
  }
}

void FakeWebController::ExecuteScript(std::string_view script, ScriptCompletion completion) {
  // Scripts run after Close are still recorded, but with an empty completion, so check it before
  // calling it.
  scripts_.push_back({std::string(script), closed_ ? nullptr : std::move(completion)});
}

void FakeWebController::MapHostToFolder(const std::string& hostName, const std::string& folder) {
  mappings_.emplace_back(hostName, folder);
}

void FakeWebController::FireWebMessage(const std::string& json, const std::string& sourceOrigin) {
  if (WebViewEvents* events = LiveEvents()) {
    events->OnWebMessageReceived(WebMessage{json, sourceOrigin});
  }
}

bool FakeWebController::FireNavigationStarting(const std::string& uri) {
  NavigationStarting navigation{uri};
  if (WebViewEvents* events = LiveEvents()) {
    events->OnNavigationStarting(navigation);
  }
  // Read after the handler has had its chance to change it; with no live sink this is the value
  // the struct started with.
  return navigation.cancel;
}

void FakeWebController::FireNavigationCompleted(bool success) {
  if (WebViewEvents* events = LiveEvents()) {
    events->OnNavigationCompleted(success);
  }
}

bool FakeWebController::FireNewWindowRequested(const std::string& uri) {
  NewWindowRequest request{uri};
  if (WebViewEvents* events = LiveEvents()) {
    events->OnNewWindowRequested(request);
  }
  return request.handled;
}

PermissionState FakeWebController::FirePermissionRequested(PermissionKind kind, const std::string& origin) {
  PermissionRequest request{kind, origin};
  if (WebViewEvents* events = LiveEvents()) {
    events->OnPermissionRequested(request);
  }
  return request.state;
}

DownloadStarting FakeWebController::FireDownloadStarting(const std::string& mimeType, const std::string& proposedPath,
                                                         std::shared_ptr<FakeWebDownload> download) {
  DownloadStarting starting{mimeType, proposedPath, download};
  if (WebViewEvents* events = LiveEvents()) {
    events->OnDownloadStarting(starting);
  }
  // The handler may have chosen another path, so the download takes its result path only after the
  // event. This happens without a live sink too, and download must not be null.
  download->SetResultFilePath(starting.resultFilePath);
  return starting;
}

void FakeWebEnvironment::CreateController(NativeWindow parentWindow, ControllerCompletion completion) {
  ++requests_;
  pending_.push_back({parentWindow, std::move(completion)});
}

FakeWebController* FakeWebEnvironment::CompleteNextController(bool fail) {
  if (pending_.empty()) {
    return nullptr;
  }
  PendingController next = std::move(pending_.front());
  // The request leaves the queue before its completion runs, because the completion may ask for
  // another controller and so change pending_.
  pending_.erase(pending_.begin());
  std::unique_ptr<FakeWebController> controller;
  if (!fail) {
    controller = std::make_unique<FakeWebController>(next.parentWindow, live_);
  }
  // Ownership passes to the completion, so this pointer is afterwards only compared with the live
  // list, not followed. After a failure it is null, which the list does not contain.
  FakeWebController* made = controller.get();
  next.completion(std::move(controller));
  // The completion may have dropped the controller at once.
  return std::find(live_->begin(), live_->end(), made) != live_->end() ? made : nullptr;
}

bool FakeWebEngine::CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) {
  // Recorded before the refusal check, so refused requests show up too; their completion is
  // dropped without being called.
  requestedFolders_.push_back(userDataFolder);
  if (refuseToStart_) {
    return false;
  }
  pending_.push_back({userDataFolder, std::move(completion)});
  return true;
}

std::shared_ptr<FakeWebEnvironment> FakeWebEngine::CompleteNextEnvironment(bool fail) {
  if (pending_.empty()) {
    return nullptr;
  }
  PendingEnvironment next = std::move(pending_.front());
  // Removed before the completion runs, which may itself request another environment.
  pending_.erase(pending_.begin());
  auto environment = fail ? nullptr : std::make_shared<FakeWebEnvironment>();
  next.completion(environment);
  return environment;
}

}  // namespace platform
