#include "platform/linux/webkit_web_controller.h"

#include <gdk/gdkx.h>
#include <gtk/gtkx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/linux/gpu_render_node.h"
#include "platform/linux/gtk_client_container.h"

namespace platform {
namespace {

constexpr const char* kControllerKey = "orrinvale-web-controller";
constexpr const char* kMessageHandler = "orrinvale";

// Gives documents of the mapped host the name a page written for WebView2
// posts its messages to. Foreign documents never get it, and each message
// carries this view's token, which a foreign frame inside the page cannot
// read.
std::string BridgeScript(const std::string& token) {
  return "(function() {\n"
         "  const token = '" + token + "';\n"
         R"JS(  const handler = window.webkit.messageHandlers.orrinvale;
  const webview = Object.freeze({
    postMessage: function(message) {
      const json = JSON.stringify(message);
      handler.postMessage(token + ':' + (json === undefined ? 'null' : json));
    }
  });
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, 'webview', {value: webview});
})();)JS";
}

GdkDisplay* X11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return (display && GDK_IS_X11_DISPLAY(display)) ? display : nullptr;
}

struct PendingScript {
  Lifetime::Watcher controller;
  WebView::ScriptCompletion completion;
};

using GFreeString = std::unique_ptr<gchar, decltype(&g_free)>;

std::string JsonOf(JSCValue* value) {
  if (jsc_value_is_undefined(value)) {
    return "null";
  }
  const GFreeString json(jsc_value_to_json(value, 0), g_free);
  return json ? std::string(json.get()) : std::string("{}");
}

void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string json;
  if (value) {
    json = JsonOf(value);
    g_object_unref(value);
  } else {
    // WebView2 gives {} for a value it cannot return and null when the
    // script threw.
    json = g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT) ? "{}" : "null";
  }
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) {
    g_error_free(error);
  }
  if (cancelled || !pending->controller.Alive() || !pending->completion) {
    return;
  }
  pending->completion(json);
}

// "scheme://host[:port]" of an address; "null" for addresses without a host.
std::string OriginOf(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!parsed) {
    return "null";
  }
  std::string origin = "null";
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    const GFreeString scheme(g_ascii_strdown(g_uri_get_scheme(parsed), -1), g_free);
    const GFreeString lowerHost(g_ascii_strdown(host, -1), g_free);
    origin = std::string(scheme.get()) + "://" + lowerHost.get();
    if (g_uri_get_port(parsed) != -1) {
      origin += ":" + std::to_string(g_uri_get_port(parsed));
    }
  }
  g_uri_unref(parsed);
  return origin;
}

// The kinds a request asks for; a media request may ask for camera and
// microphone at once.
std::vector<PermissionKind> KindsOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
    if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
    if (kinds.empty()) kinds.push_back(PermissionKind::Other);
    return kinds;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return {PermissionKind::Geolocation};
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return {PermissionKind::Notifications};
  }
  return {PermissionKind::Other};
}

bool WindowExists(GdkDisplay* display, NativeWindow window) {
  XWindowAttributes attributes;
  gdk_x11_display_error_trap_push(display);
  const Status status = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), window, &attributes);
  return gdk_x11_display_error_trap_pop(display) == 0 && status != 0;
}

}  // namespace

std::unique_ptr<WebKitWebController> WebKitWebController::Create(WebKitWebContext* context, NativeWindow parentWindow) {
  GdkDisplay* display = X11Display();
  if (!display || parentWindow == 0 || !WindowExists(display, parentWindow)) {
    return nullptr;
  }
  // The parent belongs to another process and may vanish meanwhile: then
  // there is no view.
  gdk_x11_display_error_trap_push(display);
  std::unique_ptr<WebKitWebController> controller(new WebKitWebController(context, parentWindow));
  gdk_display_sync(display);
  if (gdk_x11_display_error_trap_pop(display) != 0 || !gtk_widget_get_realized(controller->Shown())) {
    return nullptr;
  }
  return controller;
}

WebKitWebController::WebKitWebController(WebKitWebContext* context, NativeWindow parentWindow) {
  content_ = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, nullptr));
  g_object_ref_sink(view_);
  g_object_set_data(G_OBJECT(view_), kControllerKey, this);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);

  // A container of this process takes the view as its child: the view is
  // then part of that window, sized and focused by it.
  if (GtkWidget* container = ClientContainerOf(parentWindow)) {
    container_ = container;
    g_object_add_weak_pointer(G_OBJECT(container_), reinterpret_cast<gpointer*>(&container_));
    gtk_container_add(GTK_CONTAINER(container_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    return;
  }
  // Without an XEmbed embedder on the other side nobody maps the plug: map
  // its window by hand once it exists.
  plug_ = gtk_plug_new(static_cast<Window>(parentWindow));
  // GTK destroys the plug itself when the host destroys the parent first;
  // the reference keeps the object valid for the calls that follow.
  g_object_ref(plug_);
  gtk_container_add(GTK_CONTAINER(plug_), GTK_WIDGET(view_));
  gtk_widget_show_all(plug_);
  if (GdkWindow* window = gtk_widget_get_window(plug_)) {
    gdk_window_show(window);
  }
}

WebKitWebController::~WebKitWebController() {
  Close();
  g_object_unref(cancellable_);
}

void WebKitWebController::Close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  *events_ = nullptr;
  life_.End();
  g_cancellable_cancel(cancellable_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_set_data(G_OBJECT(view_), kControllerKey, nullptr);
  if (plug_) {
    gtk_widget_destroy(plug_);
    g_object_unref(plug_);
    plug_ = nullptr;
  }
  if (container_) {
    gtk_container_remove(GTK_CONTAINER(container_), GTK_WIDGET(view_));
    g_object_remove_weak_pointer(G_OBJECT(container_), reinterpret_cast<gpointer*>(&container_));
    container_ = nullptr;
  }
  g_object_unref(view_);
  g_object_unref(content_);
}

void WebKitWebController::SetVisible(bool visible) {
  if (closed_) {
    return;
  }
  if (!plug_) {
    gtk_widget_set_visible(GTK_WIDGET(view_), visible);
    return;
  }
  GdkWindow* window = gtk_widget_get_window(plug_);
  if (visible) {
    gtk_widget_show(plug_);
    if (window) gdk_window_show(window);
  } else {
    if (window) gdk_window_hide(window);
    gtk_widget_hide(plug_);
  }
}

void WebKitWebController::SetBounds(const WebBounds& bounds) {
  // Inside a container of this process the container sizes the view.
  if (closed_ || !plug_) {
    return;
  }
  // GTK sizes are in logical pixels.
  const int scale = std::max(1, gtk_widget_get_scale_factor(plug_));
  const int width = std::max(1, (bounds.right - bounds.left) / scale);
  const int height = std::max(1, (bounds.bottom - bounds.top) / scale);
  gtk_window_resize(GTK_WINDOW(plug_), width, height);
  if (GdkWindow* window = gtk_widget_get_window(plug_)) {
    gdk_window_move_resize(window, bounds.left / scale, bounds.top / scale, width, height);
  }
}

void WebKitWebController::SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) {
  SetBounds(bounds);
  if (!closed_ && zoomFactor > 0) {
    webkit_web_view_set_zoom_level(view_, zoomFactor);
  }
}

void WebKitWebController::SetTransparentBackground() {
  if (!closed_) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
}

void WebKitWebController::MoveFocus() {
  if (closed_) {
    return;
  }
  GdkDisplay* display = X11Display();
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  // Inside a window of this process the window keeps the X focus.
  if (!plug_) {
    return;
  }
  if (GdkWindow* window = gtk_widget_get_window(plug_); display && window) {
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
  }
}

void WebKitWebController::ApplySettings(const WebViewSettings& settings) {
  if (closed_) {
    return;
  }
  WebKitSettings* webSettings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(webSettings, settings.scriptEnabled);
  webkit_settings_set_enable_developer_extras(webSettings, settings.devToolsEnabled);
  // As in WebView2, pages may ask for microphone and camera.
  webkit_settings_set_enable_media_stream(webSettings, TRUE);
  // Without a GPU, WebKit composites through a software OpenGL rasterizer,
  // which takes several cores for a page that animates; painting without
  // compositing takes a fraction of one.
  if (!HasGpuRenderNode()) {
    webkit_settings_set_hardware_acceleration_policy(webSettings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  scriptDialogsEnabled_ = settings.defaultScriptDialogsEnabled;
  contextMenusEnabled_ = settings.defaultContextMenusEnabled;
  if (settings.webMessagesEnabled && !messagesRegistered_) {
    messagesRegistered_ = true;
    g_signal_connect(content_, "script-message-received::orrinvale", G_CALLBACK(OnScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_, kMessageHandler);
    const GFreeString token(g_uuid_string_random(), g_free);
    messageToken_ = std::string(token.get()) + ":";
    const std::string ownDocuments = std::string(kMappedHostScheme) + "://*/*";
    const gchar* const allowList[] = {ownDocuments.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(BridgeScript(token.get()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(content_, bridge);
    webkit_user_script_unref(bridge);
  }
}

void WebKitWebController::AddScriptAtDocumentStart(const std::string& script) {
  if (closed_) {
    return;
  }
  WebKitUserScript* userScript = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, userScript);
  webkit_user_script_unref(userScript);
}

void WebKitWebController::ExecuteScript(std::string_view script, ScriptCompletion completion) {
  if (closed_) {
    return;
  }
  auto* pending = new PendingScript{life_.Watch(), std::move(completion)};
  // The text is passed with its length: the view need not end in a NUL, but
  // an empty one may have no storage at all.
  const char* text = script.empty() ? "" : script.data();
  webkit_web_view_evaluate_javascript(view_, text, static_cast<gssize>(script.size()), nullptr, nullptr,
                                      cancellable_, OnScriptDone, pending);
}

void WebKitWebController::Navigate(const std::string& uri) {
  if (!closed_) {
    webkit_web_view_load_uri(view_, uri.c_str());
  }
}

void WebKitWebController::NavigateToString(const std::string& html) {
  if (!closed_) {
    webkit_web_view_load_html(view_, html.c_str(), nullptr);
  }
}

void WebKitWebController::MapHostToFolder(const std::string& hostName, const std::string& folder) {
  const GFreeString host(g_ascii_strdown(hostName.c_str(), -1), g_free);
  mappedFolders_[host.get()] = folder;
}

std::string WebKitWebController::MappedFolder(WebKitWebView* view, const std::string& hostName) {
  auto* controller = view ? static_cast<WebKitWebController*>(g_object_get_data(G_OBJECT(view), kControllerKey)) : nullptr;
  if (!controller) {
    return std::string();
  }
  const GFreeString host(g_ascii_strdown(hostName.c_str(), -1), g_free);
  const auto found = controller->mappedFolders_.find(host.get());
  return found == controller->mappedFolders_.end() ? std::string() : found->second;
}

void WebKitWebController::StartDownload(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* controller = view ? static_cast<WebKitWebController*>(g_object_get_data(G_OBJECT(view), kControllerKey)) : nullptr;
  if (!controller) {
    webkit_download_cancel(download);
    return;
  }
  WebKitWebDownload::Start(download, controller->events_);
}

std::string WebKitWebController::CurrentOrigin() const { return OriginOf(webkit_web_view_get_uri(view_)); }

void WebKitWebController::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<WebKitWebController*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  WebViewEvents* events = self->Events();
  if (!events || !jsc_value_is_string(value)) {
    return;
  }
  const GFreeString text(jsc_value_to_string(value), g_free);
  const std::string_view message(text.get());
  if (message.substr(0, self->messageToken_.size()) != self->messageToken_) {
    return;  // not posted through this view's bridge
  }
  events->OnWebMessageReceived(WebMessage{std::string(message.substr(self->messageToken_.size())), self->CurrentOrigin()});
}

gboolean WebKitWebController::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebKitWebController*>(data);
  WebViewEvents* events = self->Events();
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !events) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Held until the answer, which may come after this returns.
  g_object_ref(decision);
  events->DecideNavigationStarting(NavigationStarting{uri ? uri : ""},
                                   [decision, life = self->life_.Watch()](const NavigationStarting& decided) {
                                     if (life.Alive()) {
                                       if (decided.cancel) {
                                         webkit_policy_decision_ignore(decision);
                                       } else {
                                         webkit_policy_decision_use(decision);
                                       }
                                     }
                                     g_object_unref(decision);
                                   });
  return TRUE;
}

void WebKitWebController::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitWebController*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->loadFailed_ = false;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // WebKit reports a finished load after a failed one too.
    if (WebViewEvents* events = self->Events()) {
      events->OnNavigationCompleted(!self->loadFailed_);
    }
  }
}

gboolean WebKitWebController::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<WebKitWebController*>(data)->loadFailed_ = true;
  // WebKit's own error page would be a second load, and that one succeeds.
  return TRUE;
}

GtkWidget* WebKitWebController::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebKitWebController*>(data);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NewWindowRequest request{uri ? uri : ""};
  if (WebViewEvents* events = self->Events()) {
    events->OnNewWindowRequested(request);
  }
  // Whether handled or not, no second web view opens here.
  return nullptr;
}

namespace {

// The answers to one WebKit permission request, one per kind it asks for:
// allowed only when every kind is allowed, refused when one is. Answered at
// once, a request left to the engine goes back to WebKit's own handling;
// answered later, it is refused as WebKit's own handling would.
struct PermissionAnswers {
  PermissionAnswers(WebKitPermissionRequest* asked, Lifetime::Watcher view, std::size_t kinds)
      : request(WEBKIT_PERMISSION_REQUEST(g_object_ref(asked))), view(std::move(view)), waiting(kinds) {}
  ~PermissionAnswers() { g_object_unref(request); }
  PermissionAnswers(const PermissionAnswers&) = delete;
  PermissionAnswers& operator=(const PermissionAnswers&) = delete;

  WebKitPermissionRequest* const request;
  const Lifetime::Watcher view;
  std::size_t waiting;
  PermissionState decided = PermissionState::Allow;
  bool signalReturned = false;

  void Add(PermissionState state) {
    if (state == PermissionState::Deny || (state == PermissionState::Default && decided == PermissionState::Allow)) {
      decided = state;
    }
    if (--waiting == 0 && signalReturned) Settle();
  }
  void Settle() {
    if (!view.Alive()) return;
    if (decided == PermissionState::Allow) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
  }
};

}  // namespace

gboolean WebKitWebController::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<WebKitWebController*>(data);
  WebViewEvents* events = self->Events();
  if (!events) {
    return FALSE;
  }
  const std::vector<PermissionKind> kinds = KindsOf(request);
  auto answers = std::make_shared<PermissionAnswers>(request, self->life_.Watch(), kinds.size());
  for (const PermissionKind kind : kinds) {
    events->DecidePermissionRequested(PermissionRequest{kind, self->CurrentOrigin()},
                                      [answers](const PermissionRequest& decided) { answers->Add(decided.state); });
  }
  answers->signalReturned = true;
  if (answers->waiting > 0) {
    return TRUE;
  }
  if (answers->decided == PermissionState::Default) {
    return FALSE;
  }
  answers->Settle();
  return TRUE;
}

gboolean WebKitWebController::OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
  return !static_cast<WebKitWebController*>(data)->scriptDialogsEnabled_;
}

gboolean WebKitWebController::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                            gpointer data) {
  return !static_cast<WebKitWebController*>(data)->contextMenusEnabled_;
}

}  // namespace platform
