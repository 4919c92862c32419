#include "tests/synth/orrinvale_test_api.h"

#include <algorithm>
#include <cstdio>

#include "core/iparam.h"

namespace testsupport {

OrrinvaleTestApi::OrrinvaleTestApi(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : PluginAPIBase(config, plugkit::PluginApi::Standalone, context),
      PluginProcessor(config),
      instanceContext(context) {
  AdoptBlockSize(kMaxBlockFrames);
  for (plugkit::ChannelSlot& slot : inputChannels) *slot.bufferRef = slot.workBuffer.data();
  for (plugkit::ChannelSlot& slot : outputChannels) *slot.bufferRef = slot.workBuffer.data();
  ConnectOutputs(OutputSlotCount());
  LaunchServiceTimer();
}

void OrrinvaleTestApi::ConnectOutputs(int count) {
  for (int i = 0; i < OutputSlotCount(); ++i) outputChannels[i].isConnected = i < count;
}

void OrrinvaleTestApi::ProcessBlock(const HostChange* changes, int changeCount, int nFrames) {
  for (int i = 0; i < changeCount; ++i) {
    plugkit::IParam* param = GetParam(changes[i].paramIdx);
    if (param == nullptr) continue;
    param->Store(param->Denormalize(changes[i].normalizedValue));
    OnParamChange(changes[i].paramIdx, plugkit::ChangeOrigin::Host, 0);
    QueueParamForView(changes[i].paramIdx, changes[i].normalizedValue, true);
  }
  RenderAudioBlock(InputPointers(), OutputPointers(), std::min(nFrames, kMaxBlockFrames));
}

const double* OrrinvaleTestApi::Output(int channel) const { return outputChannels.at(channel).workBuffer.data(); }

void OrrinvaleTestApi::BeginHostEdit(int paramIdx) { events.push_back("begin " + std::to_string(paramIdx)); }

void OrrinvaleTestApi::EndHostEdit(int paramIdx) { events.push_back("end " + std::to_string(paramIdx)); }

void OrrinvaleTestApi::ReportParamToHost(int paramIdx, double normalizedValue) {
  char text[64];
  std::snprintf(text, sizeof text, "report %d %g", paramIdx, normalizedValue);
  events.push_back(text);
}

bool OrrinvaleTestApi::ResizeHostWindow(int width, int height) {
  events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}

bool OrrinvaleTestApi::EmitMidi(const plugkit::MidiMessage& message) { return midiRingToView.Push(message); }

}  // namespace testsupport
