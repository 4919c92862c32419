/*
 * Stands in for a real web view by writing down each call for tests to inspect. Scripts are
 * recorded only between CreateView and CloseView; earlier or later ones land in droppedScripts.
 */
#include "tests/webview/recording_web_view_host.h"

namespace testsupport {

platform::NativeWindow RecordingWebViewHost::CreateView(platform::NativeWindow parentWindow) {
  createdIn.push_back(parentWindow);
  hasView_ = true;
  return parentWindow;
}

void RecordingWebViewHost::CloseView() {
  ++closeCalls;
  if (sharedCloseCount != nullptr) {
    ++*sharedCloseCount;
  }
  hasView_ = false;
}

void RecordingWebViewHost::RunScript(const char* script, ScriptCompletion completion) {
  if (!hasView_) {
    droppedScripts.emplace_back(script);
    return;
  }
  scripts.emplace_back(script);
  scriptHadCompletion.push_back(static_cast<bool>(completion));
  // Pushed together with scripts and scriptHadCompletion, so one index fits all three. The
  // completion is kept, not called.
  completions.push_back(std::move(completion));
}

void RecordingWebViewHost::UpdateBounds(float x, float y, float width, float height, float zoom) {
  bounds.push_back({x, y, width, height, zoom});
}

void RecordingWebViewHost::NavigateToFile(const char* path) { navigations.push_back(std::string("file:") + path); }

void RecordingWebViewHost::NavigateToHtml(const char* html) { navigations.push_back(std::string("html:") + html); }

void RecordingWebViewHost::MoveFocus() { ++focusCalls; }

plugkit::WebViewHostFactory RecordingHostFactory::Factory() {
  // The function captures this, so the factory object must outlive it. last does not own the host
  // and dangles once the web view destroys it.
  return [this](plugkit::IWebView&) -> std::unique_ptr<plugkit::WebViewHost> {
    auto host = std::make_unique<RecordingWebViewHost>();
    host->sharedCloseCount = &closeCallsOfAllHosts;
    last = host.get();
    return host;
  };
}

}  // namespace testsupport
