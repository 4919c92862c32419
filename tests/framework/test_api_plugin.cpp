/*
 * Plays both wrapper and host for a plug-in under test. The constructor connects the channels and
 * prepares the host buffers; ProcessBlock then hands those buffers and a list of parameter changes
 * to `audioStep`. Host-side calls end as text in one `events` vector, so a test can check their
 * order across kinds, while MIDI for the view goes to `midiRingToView`.
 */
#include "tests/framework/test_api_plugin.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

TestApiPlugin::TestApiPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : PluginAPIBase(config, plugkit::PluginApi::Standalone, context), PluginProcessor(config) {
  AdoptBlockSize(kMaxBlockFrames);
  // Connected on their work buffers until the first block binds them, as
  // the wrappers' constructors leave them.
  for (plugkit::ChannelSlot& slot : inputChannels) *slot.bufferRef = slot.workBuffer.data();
  for (plugkit::ChannelSlot& slot : outputChannels) {
    *slot.bufferRef = slot.workBuffer.data();
    slot.isConnected = true;
  }
  // These vectors are sized once and not resized later, so the data() pointers kept beside them
  // stay valid.
  for (int c = 0; c < kMaxHostChannels; ++c) {
    hostInputs_[c].assign(kMaxBlockFrames, 0.0);
    hostOutputs_[c].assign(kMaxBlockFrames, 0.0);
    hostInputPointers_[c] = hostInputs_[c].data();
    hostOutputPointers_[c] = hostOutputs_[c].data();
  }
  LaunchServiceTimer();
}

void TestApiPlugin::ProcessBlock(const HostChange* changes, int changeCount, int nFrames) {
  // Ten slots still give a bus of 8 channels, the length of the pointer arrays.
  const plugkit::HostBus inputs{std::min(InputSlotCount(), kMaxHostChannels), nullptr, hostInputPointers_.data()};
  const plugkit::HostBus outputs{std::min(OutputSlotCount(), kMaxHostChannels), nullptr, hostOutputPointers_.data()};
  const plugkit::HostAudioBlock block{std::min(nFrames, kMaxBlockFrames), plugkit::SampleSize::Float64, &inputs, 1,
                                      &outputs, 1};
  // Changes go in by array order with their offsets untouched, neither sorted nor held to the
  // clamped frame count. With a count of 0, `changes` is not read.
  audioStep.Process(block, [&](plugkit::HostEvents& host) {
    for (int i = 0; i < changeCount; ++i) {
      host.ParamValue(changes[i].paramIdx, changes[i].normalizedValue, true, changes[i].sampleOffset);
    }
  });
}

void TestApiPlugin::ApplyHostQuirks() { events.push_back("quirks"); }

void TestApiPlugin::OnHostKnown() { events.push_back("host known"); }

// The request is recorded even when `resizeAnswer` is false and the host refuses.
bool TestApiPlugin::ResizeHostWindow(int width, int height) {
  events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  return resizeAnswer;
}

void TestApiPlugin::BeginHostEdit(int paramIdx) { events.push_back("begin " + std::to_string(paramIdx)); }

void TestApiPlugin::EndHostEdit(int paramIdx) { events.push_back("end " + std::to_string(paramIdx)); }

void TestApiPlugin::ReportParamToHost(int paramIdx, double normalizedValue) {
  char text[64];
  // %g keeps six significant digits, so 0.123456789 is recorded as 0.123457.
  std::snprintf(text, sizeof text, "report %d %g", paramIdx, normalizedValue);
  events.push_back(text);
}

bool TestApiPlugin::EmitMidi(const plugkit::MidiMessage& message) {
  // The audio side hands MIDI for the view to the ring, as a wrapper does.
  return midiRingToView.Push(message);
}

}  // namespace testsupport
