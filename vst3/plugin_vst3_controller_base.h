#pragma once

#include <cstdint>
#include <string>

#include "framework/plugin_base.h"
#include "pluginterfaces/vst/ivstattributes.h"
// The SDK's edit controller only through this header, which renames its
// state calls apart from the component's.
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

namespace plugkit {

class PluginVST3BypassParameter;

// The edit-controller side of the VST3 wrapper: publishes the plug-in's
// parameters, the bypass switch and the MIDI controller parameters with
// their units, and keeps the host's track information. UI thread only.
class PluginVST3ControllerBase {
 public:
  // Fills parameterContainer and the controller's units; run once per
  // initialize. Group units get ids 1, 2, ... in the order the groups first
  // appear; with MIDI input "MIDI CCs" and its "CH1" follow, and the 130
  // MIDI parameters of channel 0.
  void PublishParameters(PluginBase& plugin, Steinberg::Vst::EditControllerEx1& unitOwner, bool isInstrument,
                         bool receivesMidi);
  // Keeps what the host reports of the track; a value the host does not
  // give leaves its field as it was. False for a null list.
  bool ReadChannelContext(Steinberg::Vst::IAttributeList* list);

  // The wrapper's own container; set by the wrapper, not owned.
  Steinberg::Vst::ParameterContainer* parameterContainer = nullptr;
  // Owned by the container; null when none is published.
  PluginVST3BypassParameter* bypassParameter = nullptr;
  std::string channelName;
  std::string channelIndexNamespace;
  std::string channelUid;
  std::int32_t channelIndexNamespaceOrder = 0;
  std::int32_t channelIndex = 0;
  // 0xAARRGGBB.
  std::int32_t channelColour = 0;
};

}  // namespace plugkit
