#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/audio_step.h"
#include "framework/instance_context.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace testsupport {

// Stands in for an API class (PluginVST3, PluginCLAP, PluginAPP): it starts
// the service timer, records what reaches the host in `events`, and runs
// the wrappers' shared audio step over 64-bit host buffers of its own.
class TestApiPlugin : public plugkit::PluginAPIBase, public plugkit::PluginProcessor {
 public:
  static constexpr int kMaxBlockFrames = 512;
  static constexpr int kMaxHostChannels = 8;

  // A host parameter change inside a block.
  struct HostChange {
    int paramIdx;
    double normalizedValue;
    int sampleOffset;
  };

  explicit TestApiPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context = {});

  // A host block through the audio step: the changes as the host's events,
  // silent 64-bit inputs and nFrames (at most kMaxBlockFrames) rendered into
  // the host outputs, which Output shows. Allocates nothing.
  void ProcessBlock(const HostChange* changes, int changeCount, int nFrames);
  // Where output channel `channel` rendered in the last block: the host's
  // buffer, or the slot's work buffer when the host gave none.
  const double* Output(int channel) { return OutputPointers()[channel]; }

  void ApplyHostQuirks() override;
  void OnHostKnown() override;
  bool ResizeHostWindow(int width, int height) override;
  void BeginHostEdit(int paramIdx) override;
  void EndHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  bool EmitMidi(const plugkit::MidiMessage& message) override;

  plugkit::AudioStep audioStep{*this, *this, plugkit::kStandaloneAudioStep};
  // Host-side calls and the plug-in class's hooks, in the order they came.
  std::vector<std::string> events;
  bool resizeAnswer = true;

 private:
  std::array<std::vector<double>, kMaxHostChannels> hostInputs_;
  std::array<std::vector<double>, kMaxHostChannels> hostOutputs_;
  std::array<double*, kMaxHostChannels> hostInputPointers_{};
  std::array<double*, kMaxHostChannels> hostOutputPointers_{};
};

}  // namespace testsupport
