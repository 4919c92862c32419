#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class WebViewEvents;

// The scheme under which a mapped page folder is served: a host name mapped
// with MapHostToFolder is addressed as kMappedHostScheme://host/file. The
// engine treats it as a secure origin of its own.
inline constexpr const char* kMappedHostScheme = "orrinvale";

struct WebViewSettings {
  bool scriptEnabled = true;
  bool defaultScriptDialogsEnabled = true;
  // Gives documents window.chrome.webview.postMessage.
  bool webMessagesEnabled = true;
  bool defaultContextMenusEnabled = false;
  bool devToolsEnabled = false;
};

// The page side of a web view. UI thread only.
class WebView {
 public:
  // Gets the JSON text of a script's value: "null" for undefined or when the
  // script threw, "{}" for a value without a JSON form (a promise, a function,
  // a node).
  using ScriptCompletion = std::function<void(const std::string& resultJson)>;

  virtual ~WebView() = default;

  virtual void ApplySettings(const WebViewSettings& settings) = 0;
  // Runs script in every later document of the top frame before the
  // document's own scripts.
  virtual void AddScriptAtDocumentStart(const std::string& script) = 0;
  // Runs script in the current document. The completion runs later, once,
  // unless the view is closed first; it may be empty.
  virtual void ExecuteScript(std::string_view script, ScriptCompletion completion) = 0;
  virtual void Navigate(const std::string& uri) = 0;
  virtual void NavigateToString(const std::string& html) = 0;
  // Serves the regular files below folder at kMappedHostScheme://hostName/,
  // replacing an earlier mapping of hostName. An empty folder serves nothing.
  virtual void MapHostToFolder(const std::string& hostName, const std::string& folder) = 0;
  // Events go to events from now on (nullptr: to nobody). The sink must
  // outlive the view or be replaced first.
  virtual void SetEvents(WebViewEvents* events) = 0;
};

}  // namespace platform
