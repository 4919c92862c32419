#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "webview/web_view_host.h"

namespace plugkit {

// The web-view face of the plug-in object: the hooks through which its web
// view host reports, and the operations that drive the view. It owns the
// host, made by the factory its deliverable gives it. UI thread only.
class IWebView {
 public:
  // Without a factory there is no host: the object shows nothing and drops
  // its scripts.
  explicit IWebView(const WebViewHostFactory& hostFactory = {});
  virtual ~IWebView();
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // The web view exists; the plug-in navigates to its page.
  virtual void HandleViewReady();
  // A navigation completed successfully.
  virtual void HandlePageLoaded();
  // One message posted by the page, as UTF-8 JSON text. Must not throw.
  virtual void HandlePageMessage(const char* jsonText);
  virtual bool AllowNavigation(const char* uri);
  virtual bool AllowDownloadType(const char* mimeType);
  // Where a download named fileName is written. The default leaves outPath
  // as it is.
  virtual void ChooseDownloadPath(const char* fileName, std::string& outPath);
  virtual void HandleDownloadDone(const char* path);
  virtual void HandleDownloadFailed(const char* path);
  virtual void HandleDownloadProgress(std::int64_t bytesReceived, std::int64_t bytesTotal);
  // Called from inside the handler of a boundary that the engine calls
  // across, which caught an exception and lets nothing through. Must not
  // throw. The default forgets it.
  virtual void LogCaughtException(const char* boundary) noexcept;

  // Forward to the host; dropped when there is none.
  void RunScript(const char* script, WebViewHost::ScriptCompletion completion = {});
  void UpdateBounds(float x, float y, float width, float height, float zoom);

  // nullptr when the object was made without a host factory.
  WebViewHost* Host() const { return host_.get(); }

  // Turns on the view's developer tools and default context menus; read
  // when a view is created.
  bool allowDevTools = false;

 private:
  std::unique_ptr<WebViewHost> host_;
};

}  // namespace plugkit
