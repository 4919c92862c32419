#pragma once

#include <memory>
#include <string>
#include <vector>

#include "webview/web_view_host.h"

namespace testsupport {

// A WebViewHost that records what its owner asks of it. It has a view
// between CreateView and CloseView; like a real host it drops scripts while
// it has none, but records them as dropped.
class RecordingWebViewHost final : public plugkit::WebViewHost {
 public:
  struct Bounds {
    float x, y, width, height, zoom;
    bool operator==(const Bounds&) const = default;
  };

  platform::NativeWindow CreateView(platform::NativeWindow parentWindow) override;
  void CloseView() override;
  bool HasView() const override { return hasView_; }
  void RunScript(const char* script, ScriptCompletion completion) override;
  void UpdateBounds(float x, float y, float width, float height, float zoom) override;
  void NavigateToFile(const char* path) override;
  void NavigateToHtml(const char* html) override;
  void MoveFocus() override;

  // Scripts that reached a view, in order.
  std::vector<std::string> scripts;
  std::vector<std::string> droppedScripts;
  // Whether each script that reached a view came with a completion.
  std::vector<bool> scriptHadCompletion;
  // Each script's completion (empty when it came without one), for a test
  // to answer as the page would.
  std::vector<ScriptCompletion> completions;
  std::vector<Bounds> bounds;
  std::vector<platform::NativeWindow> createdIn;
  std::vector<std::string> navigations;
  int closeCalls = 0;
  int focusCalls = 0;
  // Also counts CloseView calls when set; it may outlive the host.
  int* sharedCloseCount = nullptr;

 private:
  bool hasView_ = false;
};

// Gives a factory of RecordingWebViewHost to the objects a test makes, and
// remembers the host it made last. Outlives those objects.
class RecordingHostFactory {
 public:
  RecordingHostFactory() = default;
  RecordingHostFactory(const RecordingHostFactory&) = delete;
  RecordingHostFactory& operator=(const RecordingHostFactory&) = delete;

  plugkit::WebViewHostFactory Factory();

  // The host made for the newest IWebView; owned by that IWebView.
  RecordingWebViewHost* last = nullptr;
  // CloseView calls of every host it made, the destroyed ones included.
  int closeCallsOfAllHosts = 0;
};

}  // namespace testsupport
