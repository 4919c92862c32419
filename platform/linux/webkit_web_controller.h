#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "platform/lifetime.h"
#include "platform/linux/webkit_download.h"
#include "platform/native_window.h"
#include "platform/web_controller.h"
#include "platform/web_view_events.h"

namespace platform {

// A WebKitWebView in a GtkPlug whose X11 window is a child of a foreign
// parent window, or, when the parent is a window of this process with a
// client area (the standalone program's), a child widget of the client
// area's container; it is both the controller and the view. UI thread only.
class WebKitWebController final : public WebController, public WebView {
 public:
  // nullptr when the parent window does not exist.
  static std::unique_ptr<WebKitWebController> Create(WebKitWebContext* context, NativeWindow parentWindow);
  ~WebKitWebController() override;
  WebKitWebController(const WebKitWebController&) = delete;
  WebKitWebController& operator=(const WebKitWebController&) = delete;

  WebView& View() override { return *this; }
  void SetVisible(bool visible) override;
  void SetBounds(const WebBounds& bounds) override;
  void SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) override;
  void SetTransparentBackground() override;
  void MoveFocus() override;
  void Close() override;

  void ApplySettings(const WebViewSettings& settings) override;
  void AddScriptAtDocumentStart(const std::string& script) override;
  void ExecuteScript(std::string_view script, ScriptCompletion completion) override;
  void Navigate(const std::string& uri) override;
  void NavigateToString(const std::string& html) override;
  void MapHostToFolder(const std::string& hostName, const std::string& folder) override;
  void SetEvents(WebViewEvents* events) override { *events_ = events; }

  // The folder mapped to hostName in the view that made a request; empty
  // when there is none.
  static std::string MappedFolder(WebKitWebView* view, const std::string& hostName);
  // Hands a download the page started to its view's controller; cancels it
  // when the view has none.
  static void StartDownload(WebKitDownload* download);

  // The widgets, for tests that look at what is shown.
  GtkWidget* Plug() const { return plug_; }
  WebKitWebView* WebKitView() const { return view_; }

 private:
  WebKitWebController(WebKitWebContext* context, NativeWindow parentWindow);

  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);

  WebViewEvents* Events() const { return *events_; }
  std::string CurrentOrigin() const;

  // The widget that carries the view: the plug, or the view itself inside a
  // container of this process.
  GtkWidget* Shown() const { return plug_ != nullptr ? plug_ : GTK_WIDGET(view_); }

  GtkWidget* plug_ = nullptr;
  // The container of this process the view sits in, while it lives; none
  // for a plug.
  GtkWidget* container_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GCancellable* cancellable_ = g_cancellable_new();
  const WebKitWebDownload::EventsSlot events_ = std::make_shared<WebViewEvents*>(nullptr);
  // Guards script completions that WebKit still calls after the view is
  // gone.
  Lifetime life_;
  std::map<std::string, std::string> mappedFolders_;
  // Starts every message this view's bridge posts.
  std::string messageToken_;
  bool messagesRegistered_ = false;
  bool scriptDialogsEnabled_ = true;
  bool contextMenusEnabled_ = true;
  bool loadFailed_ = false;
  bool closed_ = false;
};

}  // namespace platform
