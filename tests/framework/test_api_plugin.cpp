#include "tests/framework/test_api_plugin.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

TestApiPlugin::TestApiPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : PluginAPIBase(config, plugkit::PluginApi::Standalone, context), PluginProcessor(config) {
  AdoptBlockSize(kMaxBlockFrames);
  for (plugkit::ChannelSlot& slot : inputChannels) *slot.bufferRef = slot.workBuffer.data();
  for (plugkit::ChannelSlot& slot : outputChannels) *slot.bufferRef = slot.workBuffer.data();
  LaunchServiceTimer();
}

void TestApiPlugin::ProcessBlock(const HostChange* changes, int changeCount, int nFrames) {
  for (int i = 0; i < changeCount; ++i) {
    const HostChange& change = changes[i];
    plugkit::IParam* param = GetParam(change.paramIdx);
    if (param == nullptr) continue;
    param->Store(param->Denormalize(change.normalizedValue));
    OnParamChange(change.paramIdx, plugkit::ChangeOrigin::Host, change.sampleOffset);
    QueueParamForView(change.paramIdx, change.normalizedValue, true);
  }
  plugkit::MidiMessage midi;
  while (midiRingFromView.Pop(midi)) ConsumeMidi(midi);
  RenderAudioBlock(InputPointers(), OutputPointers(), std::min(nFrames, kMaxBlockFrames));
}

void TestApiPlugin::ApplyHostQuirks() { events.push_back("quirks"); }

void TestApiPlugin::OnHostKnown() { events.push_back("host known"); }

bool TestApiPlugin::ResizeHostWindow(int width, int height) {
  events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  return resizeAnswer;
}

void TestApiPlugin::BeginHostEdit(int paramIdx) { events.push_back("begin " + std::to_string(paramIdx)); }

void TestApiPlugin::EndHostEdit(int paramIdx) { events.push_back("end " + std::to_string(paramIdx)); }

void TestApiPlugin::ReportParamToHost(int paramIdx, double normalizedValue) {
  char text[64];
  std::snprintf(text, sizeof text, "report %d %g", paramIdx, normalizedValue);
  events.push_back(text);
}

bool TestApiPlugin::EmitMidi(const plugkit::MidiMessage& message) {
  // The audio side hands MIDI for the view to the ring, as a wrapper does.
  return midiRingToView.Push(message);
}

}  // namespace testsupport
