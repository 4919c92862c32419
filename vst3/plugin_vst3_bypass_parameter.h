#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace plugkit {

// The bypass switch that effects and MIDI effects publish: a list of "off"
// and "on" under kVST3BypassParamId, flagged as the host's bypass. UI
// thread, as the edit controller is; the audio side learns of the bypass
// from the host's parameter changes.
class PluginVST3BypassParameter : public Steinberg::Vst::StringListParameter {
 public:
  PluginVST3BypassParameter();

  OBJ_METHODS(PluginVST3BypassParameter, StringListParameter)
};

}  // namespace plugkit
