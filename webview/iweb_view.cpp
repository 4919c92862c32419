/*
 * Gives the web view's hooks their default behaviour and passes scripts and bounds on to the host,
 * if there is one.
 */
#include "webview/iweb_view.h"

namespace plugkit {

// The factory receives this object while only its base part exists: a hook called from inside the
// factory would reach the defaults below, not a derived class's override.
IWebView::IWebView(const WebViewHostFactory& hostFactory) {
  if (hostFactory) {
    host_ = hostFactory(*this);
  }
}

IWebView::~IWebView() = default;

void IWebView::HandleViewReady() {}

void IWebView::HandlePageLoaded() {}

void IWebView::HandlePageMessage(const char*) {}

bool IWebView::AllowNavigation(const char*) { return true; }

// Navigation is allowed by default but downloads are not; a derived class must override this to
// accept a type.
bool IWebView::AllowDownloadType(const char*) { return false; }

void IWebView::ChooseDownloadPath(const char*, std::string&) {}

void IWebView::HandleDownloadDone(const char*) {}

void IWebView::HandleDownloadFailed(const char*) {}

void IWebView::HandleDownloadProgress(std::int64_t, std::int64_t) {}

void IWebView::LogCaughtException(const char*) noexcept {}

void IWebView::RunScript(const char* script, WebViewHost::ScriptCompletion completion) {
  if (host_) {
    host_->RunScript(script, std::move(completion));
  }
}

void IWebView::UpdateBounds(float x, float y, float width, float height, float zoom) {
  if (host_) {
    host_->UpdateBounds(x, y, width, height, zoom);
  }
}

}  // namespace plugkit
