#pragma once

// "clap.render", missing from the CLAP 1.1 headers the build uses; laid out
// as CLAP 1.2 declares it, so its own header can replace this one.
#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

static CLAP_CONSTEXPR const char CLAP_EXT_RENDER[] = "clap.render";

extern "C" {

enum {
  CLAP_RENDER_REALTIME = 0,
  CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
  bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

}  // extern "C"

static_assert(sizeof(clap_plugin_render_mode) == 4);
static_assert(sizeof(clap_plugin_render_t) == 16 && offsetof(clap_plugin_render_t, has_hard_realtime_requirement) == 0 &&
              offsetof(clap_plugin_render_t, set) == 8);
