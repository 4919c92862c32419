#pragma once

#include <memory>

#include "clap/host.h"
#include "clap/plugin.h"
#include "platform/host_loops/clap_host_scheduler.h"
#include "platform/linux/stderr_log_sink.h"
#include "synth/orrinvale.h"
#include "webview/helper_editor_services.h"

namespace plugkit {

// One Orrinvale instance of the CLAP module with what it reaches its host
// and editor through, kept beside the object until after it is gone: the
// host's run loop as its UI scheduler (timer-support, posix-fd-support) and
// its editor in the module's editor helper. The object's destroy frees the
// whole of it. Made and freed on the host's main thread, in create_plugin
// and destroy, since its services are served from there.
struct OrrinvaleClapInstance {
  OrrinvaleClapInstance(const clap_plugin_descriptor& descriptor, const clap_host* host);

  // Until init points the object's log at the host's; the helper's own
  // failures stay here.
  platform::StderrLogSink logUntilInit{platform::LogLevel::Warning};
  platform::ClapHostScheduler scheduler;
  HelperEditorServices editor{scheduler};
  std::unique_ptr<Orrinvale> plugin;
};

}  // namespace plugkit
