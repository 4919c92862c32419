/*
 * Publishes the plug-in's parameters to the host, sorted into units, and copies the track details
 * a host reports. PublishParameters adds the bypass switch, then the plug-in's own parameters
 * under ids equal to their indexes, then the MIDI controllers, which the wrapper's MIDI mapping
 * later refers to by id. ReadChannelContext fills the channel fields, which the wrapper hands on
 * when the plug-in asks about its track.
 */
#include "vst3/plugin_vst3_controller_base.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "vst3/midi_controller_titles.h"
#include "vst3/plugin_vst3_bypass_parameter.h"
#include "vst3/plugin_vst3_parameter.h"
#include "vst3/vst3_param_ids.h"
#include "vst3/vst3_text.h"

namespace plugkit {
namespace {

using Steinberg::kResultTrue;
using Steinberg::int64;
using Steinberg::Vst::String128;
using Steinberg::Vst::UnitID;

// Longest track text read from a host; a longer announced length is cut.
constexpr int64 kMaxChannelTextUnits = 4096;

// The owner takes over the new Unit, so nothing is deleted here.
void AddUnit(Steinberg::Vst::EditControllerEx1& owner, UnitID id, UnitID parent, const std::string& name) {
  Steinberg::Vst::UnitInfo info{};
  info.id = id;
  info.parentUnitId = parent;
  Utf8ToString128(name, info.name);
  info.programListId = Steinberg::Vst::kNoProgramListId;
  owner.addUnit(new Steinberg::Vst::Unit(info));
}

// Reads the text of textKey into out when the host gives its length under
// lengthKey and then the text.
void ReadChannelText(Steinberg::Vst::IAttributeList& list, const char* lengthKey, const char* textKey,
                     std::string& out) {
  int64 length = 0;
  if (list.getInt(lengthKey, length) != kResultTrue) return;
  // The announced length comes from the host and sizes the buffer below, so it is limited first; a
  // negative length becomes 0.
  length = std::clamp<int64>(length, 0, kMaxChannelTextUnits);
  std::vector<Steinberg::Vst::TChar> text(static_cast<std::size_t>(length) + 1, 0);
  // getString expects the buffer size in bytes. A length of 5 gives six units with the terminator,
  // which is 12 bytes.
  if (list.getString(textKey, text.data(), static_cast<Steinberg::uint32>(text.size() * sizeof text[0])) !=
      kResultTrue) {
    return;
  }
  // Ends the text even if the host filled the whole buffer. Until this point out is untouched, so
  // a failed read keeps the old text.
  text.back() = 0;
  out = HostTextToUtf8(text.data());
}

void ReadChannelInt(Steinberg::Vst::IAttributeList& list, const char* key, std::int32_t& out) {
  int64 value = 0;
  if (list.getInt(key, value) == kResultTrue) out = static_cast<std::int32_t>(value);
}

}  // namespace

void PluginVST3ControllerBase::PublishParameters(PluginBase& plugin, Steinberg::Vst::EditControllerEx1& unitOwner,
                                                 bool isInstrument, bool receivesMidi) {
  if (!isInstrument) {
    bypassParameter = new PluginVST3BypassParameter();
    parameterContainer->addParameter(bypassParameter);
  }
  AddUnit(unitOwner, Steinberg::Vst::kRootUnitId, Steinberg::Vst::kNoParentUnitId, "Root");

  // Rebuilt on every initialize, so a host that terminates and initializes
  // again gets the group units again under the same ids.
  plugin.groupNames.clear();
  for (int i = 0; i < plugin.ParamCount(); ++i) {
    IParam* param = plugin.GetParam(i);
    UnitID unitId = Steinberg::Vst::kRootUnitId;
    // A parameter without a group stays in the root unit.
    if (param->group[0] != '\0') {
      const auto found = std::find(plugin.groupNames.begin(), plugin.groupNames.end(), param->group);
      if (found != plugin.groupNames.end()) {
        // Id 0 belongs to the root unit, so ids are list positions plus one. Groups A, B, A in
        // that order give ids 1, 2 and 1, and B's unit is added only once.
        unitId = static_cast<UnitID>(found - plugin.groupNames.begin()) + 1;
      } else {
        plugin.groupNames.emplace_back(param->group);
        unitId = static_cast<UnitID>(plugin.groupNames.size());
        AddUnit(unitOwner, unitId, Steinberg::Vst::kRootUnitId, param->group);
      }
    }
    // The id must stay equal to the index, because the wrapper converts between the two with a
    // plain cast.
    parameterContainer->addParameter(new PluginVST3Parameter(param, static_cast<Steinberg::Vst::ParamID>(i), unitId));
  }

  if (!receivesMidi) return;
  // The root is counted too, so this id lies above all group ids. With two groups the count is 3,
  // which makes the MIDI unit 4 and the channel unit 5.
  const UnitID midiUnit = unitOwner.getUnitCount() + 1;
  AddUnit(unitOwner, midiUnit, Steinberg::Vst::kRootUnitId, "MIDI CCs");
  const UnitID channelUnit = unitOwner.getUnitCount() + 1;
  char channelName[16];
  std::snprintf(channelName, sizeof channelName, "CH%i", 1);
  AddUnit(unitOwner, channelUnit, midiUnit, channelName);

  const auto addMidiParameter = [&](const char* title, std::uint32_t index, double defaultNormalized) {
    String128 text;
    Utf8ToString128(title, text);
    // Step count 0 makes the controllers continuous, and flags 0 leave them without the automation
    // flag.
    parameterContainer->addParameter(text, nullptr, 0, defaultNormalized, 0,
                                     static_cast<Steinberg::Vst::ParamID>(kVST3MidiCCParamBase + index),
                                     channelUnit);
  };
  for (std::uint32_t k = 0; k < 128; ++k) addMidiParameter(kMidiControllerTitles[k], k, 0.0);
  addMidiParameter("Channel Aftertouch", kVST3MidiAftertouchIndex, 0.0);
  // A pitch bend rests in the middle of its range, so it starts at 0.5 and not at 0.
  addMidiParameter("Pitch Bend", kVST3MidiPitchBendIndex, 0.5);
}

bool PluginVST3ControllerBase::ReadChannelContext(Steinberg::Vst::IAttributeList* list) {
  if (list == nullptr) return false;
  namespace Keys = Steinberg::Vst::ChannelContext;
  ReadChannelText(*list, Keys::kChannelNameLengthKey, Keys::kChannelNameKey, channelName);
  ReadChannelText(*list, Keys::kChannelUIDLengthKey, Keys::kChannelUIDKey, channelUid);
  ReadChannelInt(*list, Keys::kChannelIndexKey, channelIndex);
  ReadChannelInt(*list, Keys::kChannelColorKey, channelColour);
  ReadChannelInt(*list, Keys::kChannelIndexNamespaceOrderKey, channelIndexNamespaceOrder);
  ReadChannelText(*list, Keys::kChannelIndexNamespaceLengthKey, Keys::kChannelIndexNamespaceKey,
                  channelIndexNamespace);
  return true;
}

}  // namespace plugkit
