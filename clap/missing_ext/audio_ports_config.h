/*
 * Declares the records and function tables through which a host lists a plug-in's port
 * configurations and picks one by id, and through which the plug-in asks for a rescan. The
 * assertions pin the binary layout.
 */
#pragma once

// "clap.audio-ports-config", missing from the CLAP 1.1 headers the build
// uses; laid out as CLAP 1.2 declares it, so its own header can replace
// this one.
#include <cstddef>
#include <cstdint>

#include "clap/id.h"
#include "clap/plugin.h"
#include "clap/string-sizes.h"

static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

extern "C" {

// The caller supplies this record and get fills it. The name is stored in place, while the two
// port types are only pointers, so the text they point at has to outlive the call.
typedef struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
  uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
  bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
  // Takes the id field of a configuration, not the index that get takes.
  bool(CLAP_ABI* select)(const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config {
  void(CLAP_ABI* rescan)(const clap_host_t* host);
} clap_host_audio_ports_config_t;

}  // extern "C"

static_assert(sizeof(clap_audio_ports_config_t) == 304);
// Needs 8-byte pointers and a CLAP_NAME_SIZE of 256: name ends at 4 + 256 = 260, and the pointer
// after the count at 272 is aligned up from 276 to 280.
static_assert(offsetof(clap_audio_ports_config_t, id) == 0 && offsetof(clap_audio_ports_config_t, name) == 4 &&
              offsetof(clap_audio_ports_config_t, input_port_count) == 260 &&
              offsetof(clap_audio_ports_config_t, output_port_count) == 264 &&
              offsetof(clap_audio_ports_config_t, has_main_input) == 268 &&
              offsetof(clap_audio_ports_config_t, main_input_channel_count) == 272 &&
              offsetof(clap_audio_ports_config_t, main_input_port_type) == 280 &&
              offsetof(clap_audio_ports_config_t, has_main_output) == 288 &&
              offsetof(clap_audio_ports_config_t, main_output_channel_count) == 292 &&
              offsetof(clap_audio_ports_config_t, main_output_port_type) == 296);
static_assert(sizeof(clap_plugin_audio_ports_config_t) == 24 &&
              offsetof(clap_plugin_audio_ports_config_t, get) == 8 &&
              offsetof(clap_plugin_audio_ports_config_t, select) == 16);
static_assert(sizeof(clap_host_audio_ports_config_t) == 8);
