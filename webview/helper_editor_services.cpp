/*
 * Bundles the services one editor needs and hands them out as pointers and references to this
 * object's own members, so whatever receives them must not outlive it.
 */
#include "webview/helper_editor_services.h"

namespace plugkit {

// services_ keeps references to the members before it and is therefore declared last.
HelperEditorServices::HelperEditorServices(platform::UiScheduler& scheduler, platform::WebHostProcess& process)
    : scheduler_(scheduler),
      remote_(scheduler, process),
      services_{remote_.Engine(), shared_, folders_, remote_.Metrics(), remote_.DesktopShell(), network_} {}

void HelperEditorServices::FillIn(HostServices& services) {
  services.uiScheduler = &scheduler_;
  services.keyPoster = &remote_.Keys();
  services.fileDialog = &remote_.Dialogs();
  services.shell = &remote_.DesktopShell();
  services.userFolders = &folders_;
}

WebViewHostFactory HelperEditorServices::HostFactory() const { return MakeWebView2HostFactory(services_); }

}  // namespace plugkit
