#pragma once

#include "core/host_services.h"
#include "webview/web_view_host.h"

struct clap_plugin_descriptor;
struct clap_host;

namespace plugkit {

class StandaloneHost;

// What a wrapper's creator passes, unchanged, through the plug-in class's
// constructor to its wrapper base: the object's own host services and web
// view factory, and each wrapper's own fields (the VST3 factory has none).
// Two objects in one process may be given different services. A creator
// (the CLAP factory, say):
//
//   plugkit::InstanceContext context;
//   context.clapDescriptor = descriptor;
//   context.clapHost = host;
//   context.services.keyPoster = &instance->keyPoster;    // each outlives the object
//   context.services.logSink = &instance->stderrLog;      // until the host's log is known
//   context.services.messageBox = &instance->messageBox;  // the editor helper's boxes
//   context.webViewHostFactory = instance->EditorHostFactory();
//   auto plugin = std::make_unique<Orrinvale>(context);  // the timer waits for a scheduler
//
// A scheduler or log the host gives later goes to PluginAPIBase::BindUiScheduler
// and PluginAPIBase::PointLogAt.
//
// Filled and passed on the thread that creates the object (the host's main
// thread); the object copies what it keeps, so the context may go after
// construction.
struct InstanceContext {
  const clap_plugin_descriptor* clapDescriptor = nullptr;
  const clap_host* clapHost = nullptr;
  StandaloneHost* standaloneHost = nullptr;
  HostServices services;
  // Makes the object's web view host; none gives an editor that shows
  // nothing.
  WebViewHostFactory webViewHostFactory;
};

}  // namespace plugkit
