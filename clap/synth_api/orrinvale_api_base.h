#pragma once

#include "clap/plugin_clap.h"

// The CLAP build's wrapper base for Orrinvale. This build declares no MIDI
// input, so hosts see no note port.
using OrrinvaleApiBase = plugkit::PluginCLAP;
inline constexpr bool kOrrinvaleReceivesMidi = false;
