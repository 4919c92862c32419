#pragma once

#include <functional>
#include <memory>

#include "platform/native_window.h"

namespace plugkit {

class IWebView;

// The web view of one plug-in object, embedded in the window the editor is
// given. Implemented over the platform's web engine; it reports to its
// owner through the IWebView hooks. UI thread only.
class WebViewHost {
 public:
  // Receives the JSON text of a script's result, UTF-8.
  using ScriptCompletion = std::function<void(const char* resultJson)>;

  virtual ~WebViewHost() = default;

  // Starts a web view inside parentWindow and returns parentWindow at once;
  // the view appears later. The owner's HandleViewReady follows when it is
  // ready.
  virtual platform::NativeWindow CreateView(platform::NativeWindow parentWindow) = 0;
  // Closes and releases the web view when one exists; the host stays usable
  // for a later CreateView.
  virtual void CloseView() = 0;
  virtual bool HasView() const = 0;
  // Runs a UTF-8 script in the current document, or, while the host's own
  // navigation loads a page, in that page once it has loaded. Without a web
  // view the script is dropped and the completion is never called; an
  // empty completion ignores the result.
  virtual void RunScript(const char* script, ScriptCompletion completion) = 0;
  // Places the view inside the parent window, in the parent's unscaled
  // units; kept for a view that is still being created.
  virtual void UpdateBounds(float x, float y, float width, float height, float zoom) = 0;
  // Serves the folder of path and shows the file at the root of the page
  // address. Nothing without a web view.
  virtual void NavigateToFile(const char* path) = 0;
  // Shows an HTML text as the page. Nothing without a web view.
  virtual void NavigateToHtml(const char* html) = 0;
  // Gives the keyboard focus to the page. Nothing without a web view.
  virtual void MoveFocus() = 0;
};

// Makes the host of a new IWebView; owner outlives the host it makes. The
// deliverable gives one to each plug-in object it creates (standalone: an
// in-process web view; plug-ins: the editor helper).
using WebViewHostFactory = std::function<std::unique_ptr<WebViewHost>(IWebView& owner)>;

}  // namespace plugkit
