/*
 * Keeps one shared host factory, which each install replaces.
 */
#include "webview/web_view_host.h"

namespace plugkit {
namespace {

WebViewHostFactory& InstalledFactory() {
  // Built on first use and empty until an install.
  static WebViewHostFactory factory;
  return factory;
}

}  // namespace

void InstallWebViewHostFactory(WebViewHostFactory factory) { InstalledFactory() = std::move(factory); }

// The returned reference also sees later installs.
const WebViewHostFactory& CurrentWebViewHostFactory() { return InstalledFactory(); }

}  // namespace plugkit
