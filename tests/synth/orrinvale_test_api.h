#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/plugin_config.h"
#include "framework/audio_step.h"
#include "framework/instance_context.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace testsupport {

// Stands in for a deliverable's API class (PluginVST3, PluginCLAP,
// PluginAPP) under Orrinvale: it starts the service timer, records what
// reaches the host in `events`, and runs the wrappers' shared audio step
// over 64-bit host output buffers of its own.
class OrrinvaleTestApi : public plugkit::PluginAPIBase, public plugkit::PluginProcessor {
 public:
  static constexpr int kMaxBlockFrames = 16384;
  static constexpr int kMaxHostChannels = 2;

  // A host parameter change at the start of a block.
  struct HostChange {
    int paramIdx;
    double normalizedValue;
  };

  OrrinvaleTestApi(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context);

  // From the next block on the host gives buffers for the first `count`
  // output channels only.
  void ConnectOutputs(int count);
  // A host block through the audio step: the changes as the host's events
  // at offset 0, then nFrames (at most kMaxBlockFrames) rendered into the
  // host outputs. Allocates nothing.
  void ProcessBlock(const HostChange* changes, int changeCount, int nFrames);
  // Where output channel `channel` rendered in the last block: the host's
  // buffer, or the slot's work buffer when the host gave none.
  const double* Output(int channel);
  // Every output buffer, the host's and the work buffers, holds value, so
  // that a test sees which ones the next block writes.
  void FillOutputs(double value);

  void BeginHostEdit(int paramIdx) override;
  void EndHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  bool ResizeHostWindow(int width, int height) override;
  bool EmitMidi(const plugkit::MidiMessage& message) override;

  plugkit::AudioStep audioStep{*this, *this, plugkit::kStandaloneAudioStep};
  // Host-side calls in the order they came.
  std::vector<std::string> events;
  // Kept as the wrapper bases keep it.
  const plugkit::InstanceContext instanceContext;

 private:
  int connectedOutputs_ = kMaxHostChannels;
  std::array<std::vector<double>, kMaxHostChannels> hostOutputs_;
  std::array<double*, kMaxHostChannels> hostOutputPointers_{};
};

}  // namespace testsupport
