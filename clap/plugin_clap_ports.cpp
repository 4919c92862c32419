/*
 * Tells the host which audio and note ports exist and lets it choose among the I/O layouts. The
 * layouts sit in ioLayouts, and ioConfigIdx marks the current one; a configuration's CLAP id is
 * its index in that list. SelectIoConfig and AudioPortsConfigSelect move ioConfigIdx, and the
 * audio port queries then answer from the layout it points at. Bus lookups go through Buses, which
 * gives an empty list for a bad index, so callers see zero ports instead of failing.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "clap/plugin_clap.h"

namespace plugkit {
namespace {

// Channel counts other than 1 and 2 have no type here and give null.
const char* PortType(int channels) {
  if (channels == 2) return CLAP_PORT_STEREO;
  if (channels == 1) return CLAP_PORT_MONO;
  return nullptr;
}

// Copies text into a CLAP name field, cut to fit with its terminating zero.
void CopyName(const std::string& text, char (&out)[CLAP_NAME_SIZE]) {
  const std::size_t length = std::min(text.size(), sizeof out - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Joins the channel counts with dots: a stereo and a mono bus give "2.1", no bus gives "0".
std::string ChannelCountsText(const std::vector<BusSpec>& buses) {
  if (buses.empty()) return "0";
  std::string text;
  for (const BusSpec& bus : buses) {
    if (!text.empty()) text += '.';
    text += std::to_string(bus.channelCount);
  }
  return text;
}

}  // namespace

const std::vector<BusSpec>& PluginCLAP::Buses(BusDirection direction, int layoutIdx) const {
  // The result is a reference, so the empty list must outlive the call; hence the static.
  static const std::vector<BusSpec> kNone;
  if (layoutIdx < 0 || layoutIdx >= static_cast<int>(ioLayouts.size())) return kNone;
  const IoLayout& layout = ioLayouts[layoutIdx];
  return direction == BusDirection::Input ? layout.inputs : layout.outputs;
}

int PluginCLAP::ChannelsOnBus(BusDirection direction, int busIdx, int layoutIdx) const {
  const std::vector<BusSpec>& buses = Buses(direction, layoutIdx);
  if (busIdx < 0 || busIdx >= static_cast<int>(buses.size())) return 0;
  return buses[busIdx].channelCount;
}

// Puts inputs before outputs: stereo plus mono in and stereo out gives "2.1-2", no input and
// stereo out gives "0-2".
std::string PluginCLAP::ConfigName(int layoutIdx) const {
  return ChannelCountsText(Buses(BusDirection::Input, layoutIdx)) + "-" +
         ChannelCountsText(Buses(BusDirection::Output, layoutIdx));
}

// Compares main buses, the first in each direction; further buses do not affect the match. The
// main output must have channelCount channels, and so must the main input, except that an
// instrument may have no input bus or one with zero channels.
bool PluginCLAP::IoConfigMatches(int layoutIdx, int channelCount) const {
  const std::vector<BusSpec>& inputs = Buses(BusDirection::Input, layoutIdx);
  const std::vector<BusSpec>& outputs = Buses(BusDirection::Output, layoutIdx);
  if (outputs.empty() || outputs.front().channelCount != channelCount) return false;
  if (pluginKind == PluginKind::Instrument && (inputs.empty() || inputs.front().channelCount == 0)) return true;
  return !inputs.empty() && inputs.front().channelCount == channelCount;
}

// Picks the matching layout with the fewest input buses, then the fewest output buses; on a tie
// the earlier one stays. For 2 channels, the layouts "2.2-2", "2-2.2", "2-2" are chosen in turn,
// ending at the third. Without a match it returns false and leaves ioConfigIdx as it was.
bool PluginCLAP::SelectIoConfig(int channelCount) {
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(ioLayouts.size()); ++i) {
    if (!IoConfigMatches(i, channelCount)) continue;
    if (chosen < 0) {
      chosen = i;
      continue;
    }
    const IoLayout& best = ioLayouts[chosen];
    const IoLayout& candidate = ioLayouts[i];
    if (candidate.inputs.size() < best.inputs.size() ||
        (candidate.inputs.size() == best.inputs.size() && candidate.outputs.size() < best.outputs.size())) {
      chosen = i;
    }
  }
  if (chosen < 0) return false;
  ioConfigIdx = chosen;
  return true;
}

std::uint32_t PluginCLAP::AudioPortsCount(bool isInput) {
  return static_cast<std::uint32_t>(Buses(isInput ? BusDirection::Input : BusDirection::Output, ioConfigIdx).size());
}

bool PluginCLAP::AudioPortsGet(std::uint32_t index, bool isInput, clap_audio_port_info& info) {
  if (index >= AudioPortsCount(isInput)) return false;
  const BusDirection direction = isInput ? BusDirection::Input : BusDirection::Output;
  const int busIdx = static_cast<int>(index);
  std::string name;
  DescribeBus(direction, busIdx, static_cast<int>(AudioPortsCount(isInput)), name);
  const int channels = ChannelsOnBus(direction, busIdx, ioConfigIdx);
  info.id = index;
  CopyName(name, info.name);
  // The common sample size flag matters to Process, which derives one sample size for the whole
  // block from a single port. Port 0 is the main port.
  info.flags = CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS |
               CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE | (index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0);
  info.channel_count = static_cast<std::uint32_t>(std::max(channels, 0));
  info.port_type = PortType(channels);
  // No input and output are paired for in-place processing.
  info.in_place_pair = CLAP_INVALID_ID;
  return true;
}

std::uint32_t PluginCLAP::AudioPortsConfigCount() { return static_cast<std::uint32_t>(ioLayouts.size()); }

bool PluginCLAP::AudioPortsConfigGet(std::uint32_t index, clap_audio_ports_config& config) {
  if (index >= AudioPortsConfigCount()) return false;
  const int layoutIdx = static_cast<int>(index);
  const std::vector<BusSpec>& inputs = Buses(BusDirection::Input, layoutIdx);
  const std::vector<BusSpec>& outputs = Buses(BusDirection::Output, layoutIdx);
  config.id = index;
  CopyName(ConfigName(layoutIdx), config.name);
  config.input_port_count = static_cast<std::uint32_t>(inputs.size());
  config.output_port_count = static_cast<std::uint32_t>(outputs.size());
  config.has_main_input = !inputs.empty();
  // The has_main test comes first because front() on an empty list is undefined.
  const int mainIn = config.has_main_input ? std::max(inputs.front().channelCount, 0) : 0;
  config.main_input_channel_count = static_cast<std::uint32_t>(mainIn);
  config.main_input_port_type = PortType(mainIn);
  config.has_main_output = !outputs.empty();
  const int mainOut = config.has_main_output ? std::max(outputs.front().channelCount, 0) : 0;
  config.main_output_channel_count = static_cast<std::uint32_t>(mainOut);
  config.main_output_port_type = PortType(mainOut);
  return true;
}

bool PluginCLAP::AudioPortsConfigSelect(clap_id id) {
  if (id >= AudioPortsConfigCount()) return false;
  ioConfigIdx = static_cast<std::int32_t>(id);
  return true;
}

std::uint32_t PluginCLAP::NotePortsCount(bool isInput) {
  // There is at most one note port per direction, present when the plug-in handles MIDI that way.
  return (isInput ? receivesMidi : sendsMidi) ? 1 : 0;
}

bool PluginCLAP::NotePortsGet(std::uint32_t index, bool isInput, clap_note_port_info& info) {
  if (index >= NotePortsCount(isInput)) return false;
  info.id = index;
  info.supported_dialects = CLAP_NOTE_DIALECT_MIDI;
  info.preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
  CopyName(isInput ? "MIDI Input" : "MIDI Output", info.name);
  return true;
}

}  // namespace plugkit
