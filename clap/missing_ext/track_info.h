#pragma once

// "clap.track-info/1", missing from the CLAP 1.1 headers the build uses;
// laid out as CLAP 1.2 declares it, so its own header can replace this one.
#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"
#include "clap/string-sizes.h"
#include "clap/missing_ext/color.h"

static CLAP_CONSTEXPR const char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
// The identifier hosts built on older headers answer to.
static CLAP_CONSTEXPR const char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

extern "C" {

enum {
  CLAP_TRACK_INFO_HAS_TRACK_NAME = 1 << 0,
  CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1 << 1,
  CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1 << 2,
  CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1 << 3,
  CLAP_TRACK_INFO_IS_FOR_BUS = 1 << 4,
  CLAP_TRACK_INFO_IS_FOR_MASTER = 1 << 5,
};

typedef struct clap_track_info {
  uint64_t flags;
  char name[CLAP_NAME_SIZE];
  clap_color_t color;
  int32_t audio_channel_count;
  const char* audio_port_type;
} clap_track_info_t;

typedef struct clap_plugin_track_info {
  void(CLAP_ABI* changed)(const clap_plugin_t* plugin);
} clap_plugin_track_info_t;

typedef struct clap_host_track_info {
  bool(CLAP_ABI* get)(const clap_host_t* host, clap_track_info_t* info);
} clap_host_track_info_t;

}  // extern "C"

static_assert(sizeof(clap_track_info_t) == 280);
static_assert(offsetof(clap_track_info_t, flags) == 0 && offsetof(clap_track_info_t, name) == 8 &&
              offsetof(clap_track_info_t, color) == 264 && offsetof(clap_track_info_t, audio_channel_count) == 268 &&
              offsetof(clap_track_info_t, audio_port_type) == 272);
static_assert(sizeof(clap_plugin_track_info_t) == 8 && sizeof(clap_host_track_info_t) == 8);
