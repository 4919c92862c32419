#pragma once

#include "clap/plugin.h"

namespace plugkit {

// The module's one plug-in descriptor. It is a constant record of the
// module, never freed, so the pointer that hosts and living instances hold
// stays valid however clap_entry.init and deinit nest with instances. Any
// thread: a constant needs no guard.
const clap_plugin_descriptor& OrrinvaleDescriptor();

}  // namespace plugkit
