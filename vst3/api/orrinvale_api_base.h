#pragma once

#include "vst3/plugin_vst3.h"

// Orrinvale's wrapper base in the VST3 build, which declares MIDI input.
using OrrinvaleApiBase = plugkit::PluginVST3;
inline constexpr bool kOrrinvaleReceivesMidi = true;
