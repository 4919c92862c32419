#pragma once

// "clap.tail", missing from the CLAP 1.1 headers the build uses; laid out as
// CLAP 1.2 declares it, so its own header can replace this one.
#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

extern "C" {

typedef struct clap_plugin_tail {
  // UINT32_MAX is an infinite tail.
  uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
  void(CLAP_ABI* changed)(const clap_host_t* host);
} clap_host_tail_t;

}  // extern "C"

static_assert(sizeof(clap_plugin_tail_t) == 8 && offsetof(clap_plugin_tail_t, get) == 0);
static_assert(sizeof(clap_host_tail_t) == 8 && offsetof(clap_host_tail_t, changed) == 0);
