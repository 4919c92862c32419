/*
 * Plays the host for a processor: it feeds blocks to the audio step and logs edit, report and
 * resize calls as text in `events`. The constructor prepares the channel slots and host buffers,
 * and ProcessBlock then lends the step as many of those buffers as ConnectOutputs last set.
 * FillOutputs goes before a block, Output after it.
 */
#include "tests/synth/orrinvale_test_api.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

OrrinvaleTestApi::OrrinvaleTestApi(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : PluginAPIBase(config, plugkit::PluginApi::Standalone, context),
      PluginProcessor(config),
      instanceContext(context) {
  // Comes before the loops take workBuffer.data(), since resizing a buffer later could leave those
  // pointers dangling.
  AdoptBlockSize(kMaxBlockFrames);
  // Connected on their work buffers until the first block binds them, as
  // the wrappers' constructors leave them.
  for (plugkit::ChannelSlot& slot : inputChannels) *slot.bufferRef = slot.workBuffer.data();
  for (plugkit::ChannelSlot& slot : outputChannels) {
    *slot.bufferRef = slot.workBuffer.data();
    slot.isConnected = true;
  }
  for (int c = 0; c < kMaxHostChannels; ++c) {
    // Sized once for the largest block and never resized, so the pointers stored below stay valid.
    hostOutputs_[c].assign(kMaxBlockFrames, 0.0);
    hostOutputPointers_[c] = hostOutputs_[c].data();
  }
  LaunchServiceTimer();
}

// Out-of-range counts are clamped: 3 gives 2, -1 gives 0.
void OrrinvaleTestApi::ConnectOutputs(int count) { connectedOutputs_ = std::clamp(count, 0, kMaxHostChannels); }

void OrrinvaleTestApi::ProcessBlock(const HostChange* changes, int changeCount, int nFrames) {
  const plugkit::HostBus outputs{connectedOutputs_, nullptr, hostOutputPointers_.data()};
  // A request for 20000 frames renders 16384, all that a host buffer holds.
  const plugkit::HostAudioBlock block{std::min(nFrames, kMaxBlockFrames), plugkit::SampleSize::Float64, nullptr, 0,
                                      &outputs, 1};
  audioStep.Process(block, [&](plugkit::HostEvents& host) {
    for (int i = 0; i < changeCount; ++i) host.ParamValue(changes[i].paramIdx, changes[i].normalizedValue, true, 0);
  });
}

const double* OrrinvaleTestApi::Output(int channel) { return OutputPointers()[channel]; }

void OrrinvaleTestApi::FillOutputs(double value) {
  // Fills unconnected host buffers too, and whole buffers, so writes past nFrames also show.
  for (std::vector<double>& buffer : hostOutputs_) std::fill(buffer.begin(), buffer.end(), value);
  for (plugkit::ChannelSlot& slot : outputChannels) std::fill(slot.workBuffer.begin(), slot.workBuffer.end(), value);
}

void OrrinvaleTestApi::BeginHostEdit(int paramIdx) { events.push_back("begin " + std::to_string(paramIdx)); }

void OrrinvaleTestApi::EndHostEdit(int paramIdx) { events.push_back("end " + std::to_string(paramIdx)); }

void OrrinvaleTestApi::ReportParamToHost(int paramIdx, double normalizedValue) {
  char text[64];
  // %g keeps six significant digits: parameter 3 at 0.12345678 logs "report 3 0.123457".
  std::snprintf(text, sizeof text, "report %d %g", paramIdx, normalizedValue);
  events.push_back(text);
}

bool OrrinvaleTestApi::ResizeHostWindow(int width, int height) {
  events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}

// Goes to the view's queue and leaves no entry in `events`; the result is Push's own.
bool OrrinvaleTestApi::EmitMidi(const plugkit::MidiMessage& message) { return midiRingToView.Push(message); }

}  // namespace testsupport
