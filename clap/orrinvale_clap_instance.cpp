/*
 * Fills the context before building the plug-in from it, then hands over the scheduler and a
 * disposer.
 */
#include "clap/orrinvale_clap_instance.h"

namespace plugkit {

OrrinvaleClapInstance::OrrinvaleClapInstance(const clap_plugin_descriptor& descriptor, const clap_host* host)
    : scheduler(host) {
  InstanceContext context;
  context.clapDescriptor = &descriptor;
  context.clapHost = host;
  editor.FillIn(context);
  context.services.logSink = &logUntilInit;
  editor.LogTo(&logUntilInit);
  plugin = std::make_unique<Orrinvale>(context);
  plugin->UseHostScheduler(&scheduler);
  // Frees the plug-in along with its owner, so nothing may touch either afterwards.
  plugin->DisposeWith([this] { delete this; });
}

}  // namespace plugkit
