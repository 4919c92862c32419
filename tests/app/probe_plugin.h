#pragma once

#include <atomic>
#include <vector>

#include "app/plugin_app.h"

namespace testsupport {

// A plug-in over PluginAPP that shows what the host hands it: every block's
// frame count, the MIDI and SysEx it consumes, and outputs of 1.0 (or its
// inputs, when it has them). Storage is fixed, so blocks allocate nothing.
class ProbePlugin final : public plugkit::PluginAPP {
 public:
  static constexpr int kMaxRecords = 4096;

  // ioLayout as PluginConfig::ioLayoutSpec ("0-2": no inputs, two outputs).
  ProbePlugin(const plugkit::InstanceContext& context, const char* ioLayout = "0-2", bool sendsMidi = false);

  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void ConsumeMidi(const plugkit::MidiMessage& message) override;
  void ConsumeSysEx(const plugkit::SysExMessage& message) override;
  // UI thread.
  void HandleParentResize(int width, int height) override;

  std::vector<int> BlockSizes() const;
  std::vector<plugkit::MidiMessage> Midi() const;

  std::atomic<int> blocks{0};
  int blockSizes[kMaxRecords] = {};
  std::atomic<int> midiCount{0};
  plugkit::MidiMessage midi[kMaxRecords] = {};
  std::atomic<int> sysexCount{0};
  int sysexSizes[kMaxRecords] = {};
  std::uint8_t lastSysEx[plugkit::SysExCopy::kMaxSize] = {};
  std::vector<std::pair<int, int>> parentSizes;
};

}  // namespace testsupport
