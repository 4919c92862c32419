#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/webkit_web_controller.h"
#include "platform/web_engine.h"

namespace platform {

// One WebKitWebContext, with its own web data folder and the mapped-host
// scheme registered on it. UI thread only.
class WebKitWebEnvironment final : public WebEnvironment, public std::enable_shared_from_this<WebKitWebEnvironment> {
 public:
  explicit WebKitWebEnvironment(const std::string& userDataFolder);
  ~WebKitWebEnvironment() override;
  WebKitWebEnvironment(const WebKitWebEnvironment&) = delete;
  WebKitWebEnvironment& operator=(const WebKitWebEnvironment&) = delete;

  using WebKitControllerCompletion = std::function<void(std::unique_ptr<WebKitWebController> controller)>;

  void CreateController(NativeWindow parentWindow, ControllerCompletion completion) override;
  // The same, for a caller that works with the WebKit view itself.
  void CreateWebKitController(NativeWindow parentWindow, WebKitControllerCompletion completion);

  WebKitWebContext* Context() const { return context_; }

 private:
  static void ServeMappedHost(WebKitURISchemeRequest* request, gpointer);
  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer);

  WebKitWebContext* context_ = nullptr;
};

// Starts WebKitGTK environments in this process, on the default main
// context of the UI thread. GTK is initialised on first use.
class WebKitWebEngine final : public WebEngine {
 public:
  using WebKitEnvironmentCompletion = std::function<void(std::shared_ptr<WebKitWebEnvironment> environment)>;

  bool CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) override;
  // The same, for a caller that works with WebKit environments.
  bool CreateWebKitEnvironment(const std::string& userDataFolder, WebKitEnvironmentCompletion completion);
};

}  // namespace platform
