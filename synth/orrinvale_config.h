#pragma once

#include "core/plugin_config.h"

// The configuration Orrinvale hands to the framework. Only the MIDI input
// flag differs between deliverables (declared by the VST3 build alone, where
// it publishes the MIDI controller parameters and an event input).
plugkit::PluginConfig OrrinvaleConfig(bool receivesMidi);
