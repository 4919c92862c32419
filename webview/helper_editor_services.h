#pragma once

#include "core/host_services.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/xdg_user_folders.h"
#include "platform/remote/remote_editor_services.h"
#include "platform/remote/webhost_process.h"
#include "platform/ui_scheduler.h"
#include "webview/shared_environment.h"
#include "webview/web_view2_host.h"
#include "webview/web_view_host.h"

namespace plugkit {

// What one instance of a plug-in build shows its editor with: web views,
// file dialogs, keys for the host and the desktop's browser, all through the
// module's editor helper (no GTK in the host's process), served from the
// instance's UI scheduler. The wrapper makes it with the instance, before
// the plug-in object, and keeps it, and the scheduler, until after the
// object is gone:
//
//   platform::ClapHostScheduler scheduler{host};      // or Vst3RunLoopScheduler
//   plugkit::HelperEditorServices editor{scheduler};
//   plugkit::InstanceContext context;
//   editor.FillIn(context);
//   auto plugin = std::make_unique<Orrinvale>(context);
//
// The environment is this instance's view onto the helper's one browser
// environment of the module. UI thread only.
class HelperEditorServices {
 public:
  explicit HelperEditorServices(platform::UiScheduler& scheduler,
                                platform::WebHostProcess& process = platform::WebHostProcess::OfModule());
  HelperEditorServices(const HelperEditorServices&) = delete;
  HelperEditorServices& operator=(const HelperEditorServices&) = delete;

  // Sets the scheduler, key poster, file dialog, shell and user folders of
  // services.services, and the web view host factory.
  template <class Context>
  void FillIn(Context& context) {
    FillIn(context.services);
    context.webViewHostFactory = HostFactory();
  }
  void FillIn(HostServices& services);
  WebViewHostFactory HostFactory() const;
  // Where the helper's failures are told (the instance's log); log
  // outlives its use.
  void LogTo(platform::LogSink* log) { remote_.LogTo(log); }

  platform::RemoteEditorServices& Remote() { return remote_; }

 private:
  platform::UiScheduler& scheduler_;
  platform::XdgUserFolders folders_;
  platform::GioNetworkStatus network_;
  // Outlives the remote services: their shutdown completes the environment
  // creation still waiting for the helper, which lands here.
  SharedEnvironment shared_;
  platform::RemoteEditorServices remote_;
  WebView2HostServices services_;
};

}  // namespace plugkit
