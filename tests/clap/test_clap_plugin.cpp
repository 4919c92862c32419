/*
 * Gives tests a plug-in whose sound they can predict and whose inputs they can read back. The
 * options become its configuration, the constructor defines the parameters and reserves the record
 * vectors, and the audio callbacks then append to those through one helper that does not grow
 * them. MIDI and parameter changes are recorded first and then handed to the base class, while
 * SysEx stops here. Editor calls take a separate path that builds strings and may allocate.
 */
#include "tests/clap/test_clap_plugin.h"

#include <algorithm>

#include "core/iparam.h"
#include "tests/support/plugin_config_builder.h"

namespace clapharness {
namespace {

constexpr std::size_t kRecordRoom = 4096;

plugkit::PluginConfig ConfigFor(const TestClapPlugin::Options& options) {
  return testsupport::PluginConfigBuilder("Test", options.ioLayoutSpec)
      .Params(TestClapPlugin::kParamCount)
      .Product("Test")
      .Maker("Orrinvale tests")
      .Kind(options.kind)
      .Midi(options.receivesMidi, options.sendsMidi)
      .Editor(TestClapPlugin::kEditorWidth, TestClapPlugin::kEditorHeight, 400, 1600, 300, 1200, true)
      .Build();
}

// Drops the record once the vector is full, because a push_back beyond the capacity would allocate
// on the audio thread. A new record vector needs its own reserve in the constructor, or it may
// keep nothing.
template <typename T>
void Keep(std::vector<T>& records, const T& record) {
  if (records.size() < records.capacity()) records.push_back(record);
}

}  // namespace

TestClapPlugin::TestClapPlugin(const plugkit::InstanceContext& context, const Options& options)
    : PluginCLAP(ConfigFor(options), context) {
  GetParam(kGain)->DefineNumber("Gain", 0.5, 0.0, 2.0, 0.01, "Hz", 0, "Main");
  GetParam(kMode)->DefineChoice("Mode", 1, 3, "", 0, "", {"Soft", "Warm", "Bright"});
  GetParam(kPower)->DefineToggle("Power", true);
  GetParam(kDepth)->DefineNumber("Depth", 0.0, 0.0, 10.0, 0.1, "", plugkit::InvertedDisplay);
  GetParam(kLevel)->DefineNumber("Level", 5.0, 0.0, 10.0, 1.0, "dB", plugkit::Quantized);
  GetParam(kLevel)->AddValueLabel(0.0, "Off");
  GetParam(kFixed)->DefineNumber("Fixed", 1.0, 0.0, 4.0, 0.5, "", plugkit::NoAutomation);
  midiIn.reserve(kRecordRoom);
  sysexSizesIn.reserve(kRecordRoom);
  changes.reserve(kRecordRoom);
  renderedFrames.reserve(kRecordRoom);
}

void TestClapPlugin::RenderAudioBlock(double** inputs, double** outputs, int nFrames) {
  Keep(renderedFrames, nFrames);
  const double gain = GetParam(kGain)->value.load();
  const bool effect = pluginKind == plugkit::PluginKind::Effect;
  for (int channel = 0; channel < OutputSlotCount(); ++channel) {
    for (int f = 0; f < nFrames; ++f) {
      // An instrument puts out the bare gain, 0.5 at the default. An effect with more outputs than
      // inputs does the same on the extra channels, which have no input to read.
      const double in = effect && channel < InputSlotCount() ? inputs[channel][f] : 1.0;
      outputs[channel][f] = in * gain;
    }
  }
}

void TestClapPlugin::ConsumeMidi(const plugkit::MidiMessage& message) {
  Keep(midiIn, message);
  PluginCLAP::ConsumeMidi(message);
}

void TestClapPlugin::ConsumeSysEx(const plugkit::SysExMessage& message) { Keep(sysexSizesIn, message.size); }

void TestClapPlugin::OnParamChange(int paramIdx, plugkit::ChangeOrigin source, int sampleOffset) {
  Keep(changes, Change{paramIdx, source, sampleOffset});
  PluginCLAP::OnParamChange(paramIdx, source, sampleOffset);
}

void TestClapPlugin::ResetAudioState() { ++resets; }

platform::NativeWindow TestClapPlugin::AttachEditor(platform::NativeWindow parent) {
  RecordEditorCall("attach " + std::to_string(parent));
  return parent;
}

void TestClapPlugin::DetachEditor() { RecordEditorCall("detach"); }

void TestClapPlugin::HandleParentResize(int width, int height) {
  RecordEditorCall("resize " + std::to_string(width) + "x" + std::to_string(height));
}

void TestClapPlugin::RecordEditorCall(std::string call) {
  // The copy has to come before the move below, which leaves call with unspecified contents.
  if (editorCallsAfterDestroy != nullptr) editorCallsAfterDestroy->push_back(call);
  editorCalls.push_back(std::move(call));
}

}  // namespace clapharness
