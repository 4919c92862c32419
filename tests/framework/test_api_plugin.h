#pragma once

#include <string>
#include <vector>

#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace testsupport {

// Stands in for an API class (PluginVST3, PluginCLAP, PluginAPP): it starts
// the service timer, records what reaches the host in `events`, and runs a
// wrapper's audio step over its own work buffers.
class TestApiPlugin : public plugkit::PluginAPIBase, public plugkit::PluginProcessor {
 public:
  static constexpr int kMaxBlockFrames = 512;

  // A host parameter change inside a block.
  struct HostChange {
    int paramIdx;
    double normalizedValue;
    int sampleOffset;
  };

  explicit TestApiPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context = {});

  // A wrapper's audio step: stores and applies the host's changes and queues
  // them for the view, passes MIDI from the view to the processor, renders
  // nFrames (at most kMaxBlockFrames) into the output work buffers and
  // pushes the emitted MIDI for the view. Allocates nothing.
  void ProcessBlock(const HostChange* changes, int changeCount, int nFrames);

  void ApplyHostQuirks() override;
  void OnHostKnown() override;
  bool ResizeHostWindow(int width, int height) override;
  void BeginHostEdit(int paramIdx) override;
  void EndHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  bool EmitMidi(const plugkit::MidiMessage& message) override;

  // Host-side calls and the plug-in class's hooks, in the order they came.
  std::vector<std::string> events;
  bool resizeAnswer = true;
};

}  // namespace testsupport
