#pragma once

#include <cstddef>
#include <vector>

#include "core/change_origin.h"
#include "core/plugin_config.h"
#include "core/state_chunk.h"
#include "tests/framework/test_api_plugin.h"

namespace testsupport {

// Stands in for the product's plug-in class: three parameters, a stereo
// "sound" made from them, its own state layout (a tag, then the values), and
// an idle tick that talks to the page. Records what reaches it.
class TestPlugin final : public TestApiPlugin {
 public:
  enum Param { kGain, kMode, kMute, kParamCount };
  static constexpr int kIdleTickMsgTag = 77;
  static constexpr char kStateTag[5] = "Tst1";

  // One call of OnParamChange as the sound engine saw it.
  struct Applied {
    int paramIdx;
    plugkit::ChangeOrigin origin;
    double value;             // the stored value when it was applied
    std::size_t eventsSoFar;  // events.size() at that moment, to order against host calls
  };

  static plugkit::PluginConfig Config();

  explicit TestPlugin(const plugkit::PluginConfig& config = Config(), const plugkit::InstanceContext& context = {});

  // Left = gain, right = gain x mode; silence while muted.
  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void OnParamChange(int paramIdx, plugkit::ChangeOrigin source, int sampleOffset) override;
  void ApplyParamChange(int paramIdx) override;
  bool HandleMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void OnIdleTick() override;
  bool SaveState(plugkit::StateChunk& chunk) override;
  int LoadState(const plugkit::StateChunk& chunk, int startPos) override;
  void PushParamToView(int paramIdx, double value, bool normalized) override;
  void PushMidiToView(const plugkit::MidiMessage& message) override;
  void ReceiveSysExInEditor(const plugkit::SysExMessage& message) override;

  // Reserved up front so that recording on the audio thread allocates
  // nothing; records beyond the reservation are dropped.
  std::vector<Applied> applied;
  // Run inside ApplyParamChange when set, to act as a plug-in class that
  // changes values while applying them.
  void (*duringApply)(TestPlugin& plugin, int paramIdx) = nullptr;
  // Run inside PushMidiToView when set, to act as an audio thread that
  // pushes while the tick drains.
  void (*duringMidiToView)(TestPlugin& plugin, const plugkit::MidiMessage& message) = nullptr;

  // The sound engine's copies of the parameters.
  double gain = 0.0;
  double mode = 0.0;
  bool muted = false;

 private:
  plugkit::ChangeOrigin currentOrigin_ = plugkit::ChangeOrigin::Unknown;
};

}  // namespace testsupport
