#pragma once

#include "app/plugin_app.h"

// The standalone program's wrapper base for Orrinvale: MIDI ports feed it.
using OrrinvaleApiBase = plugkit::PluginAPP;
inline constexpr bool kOrrinvaleReceivesMidi = true;
