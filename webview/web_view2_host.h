#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/network_status.h"
#include "platform/shell.h"
#include "platform/web_controller.h"
#include "platform/web_engine.h"
#include "platform/user_folders.h"
#include "platform/window_metrics.h"
#include "webview/held_scripts.h"
#include "webview/shared_environment.h"
#include "webview/web_view2_events.h"
#include "webview/web_view_host.h"

namespace plugkit {

// The host name under which the page folder is served.
inline constexpr const char* kPageVirtualHost = "app";
inline constexpr const char* kProductName = "Orrinvale";

// The platform services a WebView2Host works with; all outlive it.
struct WebView2HostServices {
  platform::WebEngine& engine;
  SharedEnvironment& sharedEnvironment;
  const platform::UserFolders& folders;
  const platform::WindowMetrics& metrics;
  platform::Shell& shell;
  const platform::NetworkStatus& network;
};

// The web view of one plug-in object over the platform's web engine: it
// shares the module's environment, creates its controller in the editor's
// window, injects the page's start scripts, serves the page folder and
// reports to its owner through the IWebView hooks. UI thread only.
class WebView2Host final : public WebViewHost {
 public:
  WebView2Host(IWebView& owner, const WebView2HostServices& services);
  ~WebView2Host() override;
  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;

  platform::NativeWindow CreateView(platform::NativeWindow parentWindow) override;
  void CloseView() override;
  bool HasView() const override { return webView_ != nullptr; }
  // While a navigation this host started is in progress, the script waits
  // and runs once the page has loaded (see HeldScripts).
  void RunScript(const char* script, ScriptCompletion completion) override;
  void UpdateBounds(float x, float y, float width, float height, float zoom) override;
  void NavigateToFile(const char* path) override;
  void NavigateToHtml(const char* html) override;
  void MoveFocus() override;

  // Asks the shared environment for a controller in the parent window;
  // nothing while the environment does not exist.
  void CreateController();
  void OnControllerCreated(std::unique_ptr<platform::WebController> controller);
  // Keeps the bounds inside the parent's client area, moving only their
  // right and bottom edges.
  void ClampBoundsToParent();
  // Runs the scripts that waited for the page, then reports a successful
  // load to the owner.
  void OnNavigationCompleted(bool success);
  void OnDownloadStarting(platform::DownloadStarting& args);
  void FinishDownload(platform::WebDownload& download, bool completed);

  IWebView& Owner() const { return owner_; }
  const WebView2HostServices& Services() const { return services_; }
  platform::NativeWindow ParentWindow() const { return parentWindow_; }
  const platform::WebBounds& Bounds() const { return bounds_; }
  // The origin of the page served from the page folder: the only one whose
  // messages and permission requests are accepted.
  static std::string PageOrigin();

  // When clear, new controllers get a see-through default background. Set
  // by default: an X11 parent without a compositor would show black through.
  bool opaque = true;
  // The visibility a new controller gets.
  bool visible = true;

 private:
  IWebView& owner_;
  const WebView2HostServices services_;
  WebView2Events events_;
  platform::NativeWindow parentWindow_ = 0;
  std::unique_ptr<platform::WebController> controller_;
  platform::WebView* webView_ = nullptr;
  std::shared_ptr<platform::WebEnvironment> environment_;
  // Set from a navigation of this host until the engine reports the next
  // one completed.
  bool navigating_ = false;
  HeldScripts heldScripts_;
  // Downloads whose progress reaches this host.
  std::vector<std::shared_ptr<platform::WebDownload>> downloads_;
  platform::WebBounds bounds_;
  platform::Lifetime life_;
};

// The folder a web view keeps its data in: the web data base folder, then
// "/PlugKit/WebViewCache/Orrinvale" and, when the program's file name is
// known, "/" and that name without its extension. Empty when the text would
// need more than 4096 UTF-16 units.
std::string WebViewUserDataFolder(const platform::UserFolders& folders);

// The window's DPI divided by 96; 1.0 when the system cannot tell.
float WindowDpiScale(const platform::WindowMetrics& metrics, platform::NativeWindow window);

// A factory that gives every new IWebView a WebView2Host over services.
WebViewHostFactory MakeWebView2HostFactory(const WebView2HostServices& services);

}  // namespace plugkit
