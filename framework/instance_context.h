#pragma once

struct clap_plugin_descriptor;
struct clap_host;

namespace plugkit {

class StandaloneHost;

// What a wrapper's creator passes, unchanged, through the plug-in class's
// constructor to its wrapper base. Each wrapper reads only its own fields;
// the VST3 factory passes an empty context.
struct InstanceContext {
  const clap_plugin_descriptor* clapDescriptor = nullptr;
  const clap_host* clapHost = nullptr;
  StandaloneHost* standaloneHost = nullptr;
};

}  // namespace plugkit
