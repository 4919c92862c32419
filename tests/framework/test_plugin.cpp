/*
 * Implements a small instrument through which tests watch the framework from the plug-in's side.
 * OnParamChange notes a change's origin before calling the base class; ApplyParamChange records
 * the change with that origin and copies the stored value into the fields RenderAudioBlock reads.
 * Messages, idle ticks and pushes to the view go into events, which keeps their order. Saved state
 * is a four-byte tag followed by the parameters.
 */
#include "tests/framework/test_plugin.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/plugin_config_builder.h"

namespace testsupport {
namespace {

constexpr std::size_t kAppliedReserve = 4096;

}  // namespace

plugkit::PluginConfig TestPlugin::Config() {
  return PluginConfigBuilder("Test Plugin", "0-2")
      .Params(kParamCount, 1)
      .Product("Test Product")
      .Maker("Test Maker")
      .Version(1, 0, 8)
      .Ids("Wvrt", "KLPQ")
      .Kind(plugkit::PluginKind::Instrument)
      .Editor(1328, 747, 442, 3984, 249, 2241, false)
      .Build();
}

TestPlugin::TestPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : TestApiPlugin(config, context) {
  applied.reserve(kAppliedReserve);
  GetParam(kGain)->DefineNumber("Gain", 0.0, 0.0, 1.0, 0.01);
  GetParam(kMode)->DefineChoice("Mode", 0, 5, "", 0, "", {"one", "two", "three", "four", "five"});
  GetParam(kMute)->DefineToggle("Mute", false);
}

void TestPlugin::RenderAudioBlock(double**, double** outputs, int nFrames) {
  const double left = muted ? 0.0 : gain;
  // With gain 0.5 and mode 2 the outputs are 0.5 and 1.0, so a test can read both parameters from
  // the samples.
  const double right = muted ? 0.0 : gain * mode;
  std::fill(outputs[0], outputs[0] + nFrames, left);
  std::fill(outputs[1], outputs[1] + nFrames, right);
}

void TestPlugin::OnParamChange(int paramIdx, plugkit::ChangeOrigin source, int sampleOffset) {
  // Set before the base call because ApplyParamChange receives no origin and reads it from here.
  currentOrigin_ = source;
  TestApiPlugin::OnParamChange(paramIdx, source, sampleOffset);
}

void TestPlugin::ApplyParamChange(int paramIdx) {
  const double value = GetParam(paramIdx)->value.load();
  if (applied.size() < applied.capacity()) applied.push_back({paramIdx, currentOrigin_, value, events.size()});
  switch (paramIdx) {
    case kGain:
      gain = value;
      break;
    case kMode:
      mode = value;
      break;
    case kMute:
      muted = value > 0.5;
      break;
    default:
      break;
  }
  // Runs last, so the hook sees the field already updated.
  if (duringApply != nullptr) duringApply(*this, paramIdx);
}

bool TestPlugin::HandleMessage(int msgTag, int ctrlTag, int dataSize, const void* data) {
  std::string text = "message " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " ";
  // The explicit length keeps zero bytes and needs no terminator.
  if (dataSize > 0) text.append(static_cast<const char*>(data), static_cast<std::size_t>(dataSize));
  events.push_back(text);
  return true;
}

void TestPlugin::OnIdleTick() {
  events.push_back("idle tick");
  PushMessageToView(kIdleTickMsgTag, 0, nullptr);
}

bool TestPlugin::SaveState(plugkit::StateChunk& chunk) {
  const int before = chunk.Size();
  // Four bytes leave out the tag's terminating zero; any other resulting size counts as failure.
  if (chunk.AppendBytes(kStateTag, 4) != before + 4) return false;
  return SerializeParams(chunk);
}

int TestPlugin::LoadState(const plugkit::StateChunk& chunk, int startPos) {
  char tag[4];
  const int pos = chunk.ReadBytes(tag, 4, startPos);
  // The position is tested first, since a failed read may leave tag unset.
  if (pos < 0 || std::memcmp(tag, kStateTag, 4) != 0) return -1;
  return UnserializeParams(chunk, pos);
}

void TestPlugin::PushParamToView(int paramIdx, double value, bool normalized) {
  events.push_back("param to view " + std::to_string(paramIdx));
  TestApiPlugin::PushParamToView(paramIdx, value, normalized);
}

void TestPlugin::PushMidiToView(const plugkit::MidiMessage& message) {
  events.push_back("midi to view " + std::to_string(message.data1));
  TestApiPlugin::PushMidiToView(message);
  // Called after the base class has taken the message, so a push from the hook comes behind it.
  if (duringMidiToView != nullptr) duringMidiToView(*this, message);
}

void TestPlugin::ReceiveSysExInEditor(const plugkit::SysExMessage& message) {
  events.push_back("sysex to view " + std::to_string(message.size));
}

}  // namespace testsupport
