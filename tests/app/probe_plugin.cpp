/*
 * Lets a test see what a host passed to its plug-in. The audio, MIDI and SysEx callbacks write
 * into fixed arrays and then raise an atomic count; BlockSizes() and Midi() copy out what those
 * counts cover. Counting goes on past kMaxRecords while storing stops, so the copies are cut to
 * the array's length.
 */
#include "tests/app/probe_plugin.h"

#include <algorithm>
#include <cstring>

#include "tests/support/plugin_config_builder.h"

namespace testsupport {
namespace {

plugkit::PluginConfig ProbeConfig(const char* ioLayout, bool sendsMidi) {
  return PluginConfigBuilder("Probe", ioLayout)
      .Params(1, 1)
      .Product("Probe")
      .Maker("Tests")
      .Version(1, 2, 3)
      .Midi(true, sendsMidi)
      .Kind(plugkit::PluginKind::Instrument)
      .Editor(1000, 600, 400, 2000, 200, 1200, true)
      .Build();
}

}  // namespace

ProbePlugin::ProbePlugin(const plugkit::InstanceContext& context, const char* ioLayout, bool sendsMidi)
    : PluginAPP(ProbeConfig(ioLayout, sendsMidi), context) {}

void ProbePlugin::RenderAudioBlock(double** inputs, double** outputs, int nFrames) {
  const int index = blocks.load();
  if (index < kMaxRecords) blockSizes[index] = nFrames;
  // Raised only after the size is stored, so a thread that sees the new count finds its record
  // complete.
  blocks.store(index + 1);
  for (int c = 0; c < OutputSlotCount(); ++c) {
    // The test on c comes first, so no input is looked up for an output without a counterpart.
    for (int k = 0; k < nFrames; ++k) outputs[c][k] = c < InputSlotCount() && inputChannels[c].isConnected ? inputs[c][k] : 1.0;
  }
}

void ProbePlugin::ConsumeMidi(const plugkit::MidiMessage& message) {
  const int index = midiCount.load();
  if (index < kMaxRecords) midi[index] = message;
  midiCount.store(index + 1);
  PluginAPP::ConsumeMidi(message);
}

void ProbePlugin::ConsumeSysEx(const plugkit::SysExMessage& message) {
  const int index = sysexCount.load();
  if (index < kMaxRecords) sysexSizes[index] = message.size;
  // A longer message is cut to the buffer, while sysexSizes keeps its full size.
  std::memcpy(lastSysEx, message.data, static_cast<std::size_t>(std::min(message.size, plugkit::SysExCopy::kMaxSize)));
  sysexCount.store(index + 1);
}

void ProbePlugin::HandleParentResize(int width, int height) {
  parentSizes.emplace_back(width, height);
  PluginAPP::HandleParentResize(width, height);
}

std::vector<int> ProbePlugin::BlockSizes() const {
  return std::vector<int>(blockSizes, blockSizes + std::min(blocks.load(), kMaxRecords));
}

std::vector<plugkit::MidiMessage> ProbePlugin::Midi() const {
  return std::vector<plugkit::MidiMessage>(midi, midi + std::min(midiCount.load(), kMaxRecords));
}

}  // namespace testsupport
