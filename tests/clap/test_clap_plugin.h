#pragma once

#include <string>
#include <vector>

#include "clap/plugin_clap.h"
#include "core/plugin_kind.h"

namespace clapharness {

// A plug-in class over PluginCLAP with one parameter of each kind and the
// layouts and MIDI flags a test asks for. Its sound is every output channel
// at the "Gain" value (times the input for effects). What reaches it on the
// audio thread is recorded in storage reserved up front.
class TestClapPlugin final : public plugkit::PluginCLAP {
 public:
  enum Param { kGain, kMode, kPower, kDepth, kLevel, kFixed, kParamCount };
  static constexpr int kEditorWidth = 800;
  static constexpr int kEditorHeight = 600;

  struct Options {
    const char* ioLayoutSpec = "0-2";
    plugkit::PluginKind kind = plugkit::PluginKind::Instrument;
    bool receivesMidi = false;
    bool sendsMidi = false;
  };

  struct Change {
    int paramIdx;
    plugkit::ChangeOrigin origin;
    int sampleOffset;
  };

  TestClapPlugin(const plugkit::InstanceContext& context, const Options& options);

  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void ConsumeMidi(const plugkit::MidiMessage& message) override;
  void ConsumeSysEx(const plugkit::SysExMessage& message) override;
  void OnParamChange(int paramIdx, plugkit::ChangeOrigin source, int sampleOffset) override;
  void ResetAudioState() override;
  // The editor's calls are recorded, no web view opens.
  platform::NativeWindow AttachEditor(platform::NativeWindow parent) override;
  void DetachEditor() override;
  void HandleParentResize(int width, int height) override;

  std::vector<std::string> editorCalls;
  // Also gets the editor's calls, for tests that outlive the plug-in.
  std::vector<std::string>* editorCallsAfterDestroy = nullptr;

  std::vector<plugkit::MidiMessage> midiIn;
  std::vector<int> sysexSizesIn;
  std::vector<Change> changes;
  std::vector<int> renderedFrames;
  int resets = 0;

 private:
  void RecordEditorCall(std::string call);
};

}  // namespace clapharness
