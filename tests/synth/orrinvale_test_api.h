#pragma once

#include <string>
#include <vector>

#include "framework/instance_context.h"
#include "framework/plugin_api_base.h"
#include "core/plugin_config.h"
#include "framework/plugin_processor.h"

namespace testsupport {

// Stands in for a deliverable's API class (PluginVST3, PluginCLAP,
// PluginAPP) under Orrinvale: it starts the service timer, records what
// reaches the host in `events`, and runs a wrapper's audio step over its own
// output work buffers.
class OrrinvaleTestApi : public plugkit::PluginAPIBase, public plugkit::PluginProcessor {
 public:
  static constexpr int kMaxBlockFrames = 16384;

  // A host parameter change at the start of a block.
  struct HostChange {
    int paramIdx;
    double normalizedValue;
  };

  OrrinvaleTestApi(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context);

  // Marks the first `count` output channels connected, the rest not, as a
  // host that supplies that many buffers.
  void ConnectOutputs(int count);
  // A wrapper's audio step: stores, applies (origin Host) and queues for the
  // view the host's changes, then renders nFrames (at most kMaxBlockFrames)
  // into the output work buffers. Allocates nothing.
  void ProcessBlock(const HostChange* changes, int changeCount, int nFrames);
  // The work buffer of output channel `channel`, which ProcessBlock renders into.
  const double* Output(int channel) const;

  void BeginHostEdit(int paramIdx) override;
  void EndHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  bool ResizeHostWindow(int width, int height) override;
  bool EmitMidi(const plugkit::MidiMessage& message) override;

  // Host-side calls in the order they came.
  std::vector<std::string> events;
  // Kept as the wrapper bases keep it.
  const plugkit::InstanceContext instanceContext;
};

}  // namespace testsupport
