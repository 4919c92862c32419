#pragma once

#include <cstdint>

namespace plugkit {

// The plug-in API of a deliverable, as its API class tells the framework.
enum class PluginApi : std::int32_t {
  Vst3 = 1,
  Standalone = 5,
  Clap = 8,
};

}  // namespace plugkit
