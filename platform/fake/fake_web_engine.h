#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web_engine.h"
#include "platform/web_view_events.h"

namespace platform {

// A download whose progress a test sets and reports by hand.
class FakeWebDownload final : public WebDownload {
 public:
  void SetEvents(WebDownloadEvents* events) override { events_ = events; }
  std::int64_t BytesReceived() const override { return bytesReceived_; }
  std::int64_t TotalBytesToReceive() const override { return totalBytes_; }
  WebDownloadState State() const override { return state_; }
  std::string ResultFilePath() const override { return resultFilePath_; }

  WebDownloadEvents* Events() const { return events_; }
  void SetResultFilePath(std::string path) { resultFilePath_ = std::move(path); }
  // Reports progress to the sink that is set, if any.
  void Receive(std::int64_t bytesReceived, std::int64_t totalBytes);
  // Moves to state and reports it to the sink that is set, if any.
  void Finish(WebDownloadState state);

 private:
  WebDownloadEvents* events_ = nullptr;
  std::int64_t bytesReceived_ = 0;
  std::int64_t totalBytes_ = -1;
  WebDownloadState state_ = WebDownloadState::InProgress;
  std::string resultFilePath_;
};

// A controller and its web view in one, recording every call and letting a
// test fire the view's events.
class FakeWebController final : public WebController, public WebView {
 public:
  struct ExecutedScript {
    std::string script;
    ScriptCompletion completion;
  };

  FakeWebController(NativeWindow parentWindow, std::shared_ptr<std::vector<FakeWebController*>> live);
  ~FakeWebController() override;

  WebView& View() override { return *this; }
  void SetVisible(bool visible) override { visible_ = visible; }
  void SetBounds(const WebBounds& bounds) override;
  void SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) override;
  void SetTransparentBackground() override { transparent_ = true; }
  void MoveFocus() override { ++focusMoves_; }
  void Close() override;

  void ApplySettings(const WebViewSettings& settings) override { settings_ = settings; }
  void AddScriptAtDocumentStart(const std::string& script) override { startScripts_.push_back(script); }
  void ExecuteScript(std::string_view script, ScriptCompletion completion) override;
  void Navigate(const std::string& uri) override { navigations_.push_back(uri); }
  void NavigateToString(const std::string& html) override { htmlPages_.push_back(html); }
  void MapHostToFolder(const std::string& hostName, const std::string& folder) override;
  void SetEvents(WebViewEvents* events) override { events_ = events; }

  NativeWindow ParentWindow() const { return parentWindow_; }
  bool Visible() const { return visible_; }
  bool Transparent() const { return transparent_; }
  bool Closed() const { return closed_; }
  int FocusMoves() const { return focusMoves_; }
  // Every bounds set, in order; the zoom is 1 for SetBounds.
  const std::vector<std::pair<WebBounds, double>>& BoundsSet() const { return boundsSet_; }
  const std::optional<WebViewSettings>& Settings() const { return settings_; }
  const std::vector<std::string>& StartScripts() const { return startScripts_; }
  std::vector<ExecutedScript>& Scripts() { return scripts_; }
  const std::vector<std::string>& Navigations() const { return navigations_; }
  const std::vector<std::string>& HtmlPages() const { return htmlPages_; }
  const std::vector<std::pair<std::string, std::string>>& Mappings() const { return mappings_; }
  WebViewEvents* Events() const { return events_; }

  // Fire the view's events at the sink that is set (nothing when none is
  // set or the view is closed) and return what the handler decided.
  void FireWebMessage(const std::string& json, const std::string& sourceOrigin);
  bool FireNavigationStarting(const std::string& uri);
  void FireNavigationCompleted(bool success);
  bool FireNewWindowRequested(const std::string& uri);
  PermissionState FirePermissionRequested(PermissionKind kind, const std::string& origin);
  DownloadStarting FireDownloadStarting(const std::string& mimeType, const std::string& proposedPath,
                                        std::shared_ptr<FakeWebDownload> download);

 private:
  WebViewEvents* LiveEvents() const { return closed_ ? nullptr : events_; }

  const NativeWindow parentWindow_;
  const std::shared_ptr<std::vector<FakeWebController*>> live_;
  WebViewEvents* events_ = nullptr;
  bool visible_ = false;
  bool transparent_ = false;
  bool closed_ = false;
  int focusMoves_ = 0;
  std::vector<std::pair<WebBounds, double>> boundsSet_;
  std::optional<WebViewSettings> settings_;
  std::vector<std::string> startScripts_;
  std::vector<ExecutedScript> scripts_;
  std::vector<std::string> navigations_;
  std::vector<std::string> htmlPages_;
  std::vector<std::pair<std::string, std::string>> mappings_;
};

// An environment whose controller creations wait until a test completes
// them.
class FakeWebEnvironment final : public WebEnvironment {
 public:
  struct PendingController {
    NativeWindow parentWindow;
    ControllerCompletion completion;
  };

  void CreateController(NativeWindow parentWindow, ControllerCompletion completion) override;

  std::vector<PendingController>& PendingControllers() { return pending_; }
  // Completes the oldest waiting creation with a new controller (or with
  // none when fail is set) and returns the controller made.
  FakeWebController* CompleteNextController(bool fail = false);
  // Controllers made and not yet destroyed, oldest first.
  const std::vector<FakeWebController*>& LiveControllers() const { return *live_; }
  int ControllerRequests() const { return requests_; }

 private:
  std::vector<PendingController> pending_;
  std::shared_ptr<std::vector<FakeWebController*>> live_ = std::make_shared<std::vector<FakeWebController*>>();
  int requests_ = 0;
};

// An engine whose environment creations wait until a test completes them.
class FakeWebEngine final : public WebEngine {
 public:
  struct PendingEnvironment {
    std::string userDataFolder;
    EnvironmentCompletion completion;
  };

  bool CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) override;

  // Makes CreateEnvironment fail at once while set.
  void RefuseToStart(bool refuse) { refuseToStart_ = refuse; }
  std::vector<PendingEnvironment>& PendingEnvironments() { return pending_; }
  // Every folder CreateEnvironment was given, in order.
  const std::vector<std::string>& RequestedFolders() const { return requestedFolders_; }
  // Completes the oldest waiting creation with a new environment (none when
  // fail is set) and returns it.
  std::shared_ptr<FakeWebEnvironment> CompleteNextEnvironment(bool fail = false);

 private:
  std::vector<PendingEnvironment> pending_;
  std::vector<std::string> requestedFolders_;
  bool refuseToStart_ = false;
};

}  // namespace platform
