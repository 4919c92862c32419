/*
 * Gives the VST3 tests an in-memory host stream with adjustable misbehaviour and a small plug-in
 * with four parameters. Reads, writes and seeks share one cursor into the bytes string; seek keeps
 * it between 0 and the string's size, and read and write rely on that range. The plug-in's render,
 * MIDI and state overrides run the PluginVST3 versions too, so a test sees the real behaviour
 * along with what was recorded.
 */
#include "tests/vst3/vst3_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "tests/support/plugin_config_builder.h"

namespace testsupport {

IMPLEMENT_FUNKNOWN_METHODS(ScriptedStream, Steinberg::IBStream, Steinberg::IBStream::iid)

Steinberg::tresult PLUGIN_API ScriptedStream::read(void* buffer, Steinberg::int32 numBytes,
                                                   Steinberg::int32* numBytesRead) {
  // Counts the read whether or not it fails, so a failingReads of {1} hits the second call.
  const bool fails = std::find(failingReads.begin(), failingReads.end(), reads++) != failingReads.end();
  const std::int64_t available = static_cast<std::int64_t>(bytes.size()) - cursor;
  // The smallest of request, bytes left and per-call limit wins: with 10 bytes, the cursor at 8
  // and a request for 5, n is 2. At the end, or for a negative request, n is 0.
  const auto n = static_cast<Steinberg::int32>(
      std::max<std::int64_t>(0, std::min<std::int64_t>({numBytes, available, maxBytesPerCall})));
  std::memcpy(buffer, bytes.data() + cursor, static_cast<std::size_t>(n));
  cursor += n;
  if (numBytesRead != nullptr) *numBytesRead = n;
  return fails ? Steinberg::kResultFalse : Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ScriptedStream::write(void* buffer, Steinberg::int32 numBytes,
                                                    Steinberg::int32* numBytesWritten) {
  if (failWrites || numBytes < 0) {
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    return Steinberg::kResultFalse;
  }
  const Steinberg::int32 n = std::min(numBytes, maxBytesPerCall);
  // Overwrites under the cursor and grows the string past its end: with 4 bytes and the cursor at
  // 3, writing 2 replaces one byte and appends one.
  bytes.replace(static_cast<std::size_t>(cursor), static_cast<std::size_t>(n), static_cast<const char*>(buffer),
                static_cast<std::size_t>(n));
  cursor += n;
  if (numBytesWritten != nullptr) *numBytesWritten = n;
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ScriptedStream::seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                                   Steinberg::int64* result) {
  const std::int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? cursor : static_cast<std::int64_t>(bytes.size());
  const std::int64_t target = base + pos;
  // The target may equal the size, where the next write appends; a refused seek leaves the cursor
  // and *result alone.
  if (target < 0 || target > static_cast<std::int64_t>(bytes.size())) return Steinberg::kResultFalse;
  cursor = target;
  if (result != nullptr) *result = cursor;
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ScriptedStream::tell(Steinberg::int64* pos) {
  if (pos != nullptr) *pos = cursor;
  return Steinberg::kResultOk;
}

plugkit::PluginConfig Vst3TestPlugin::Config(plugkit::PluginKind kind, const char* ioLayouts, bool receivesMidi,
                                             bool sendsMidi) {
  // The count of 4 has to cover params[0] to params[3], which the constructor defines.
  return PluginConfigBuilder("Test", ioLayouts)
      .Params(4)
      .Product("Test")
      .Maker("Tests")
      .Midi(receivesMidi, sendsMidi)
      .Kind(kind)
      .Editor(800, 600, 400, 1600, 300, 1200, true)
      .Build();
}

Vst3TestPlugin::Vst3TestPlugin(const plugkit::PluginConfig& config, const plugkit::InstanceContext& context)
    : PluginVST3(config, context) {
  params[0]->DefineNumber("Gain", 50, 0, 100, 0.1, "%", 0, "Amp");
  params[1]->DefineNumber("Freq", 440, 20, 20000, 0.1, "Hz", 0, "Amp", plugkit::IParam::ShapeExp());
  params[2]->DefineChoice("Shape", 0, 3, "", 0, "Osc", {"Sine", "Saw", "Square"});
  params[3]->DefineNumber("Offset", 0, -10, 10, 0.5, "", plugkit::NoAutomation | plugkit::InvertedDisplay |
                                                             plugkit::Quantized);
  consumedMidi.reserve(1024);
}

bool Vst3TestPlugin::HandleKeyDown(const plugkit::KeyStroke& key) {
  keysDown.push_back(key);
  return true;
}

bool Vst3TestPlugin::SaveState(plugkit::StateChunk& chunk) {
  // Thrown before the base class runs, so the chunk is left as it came.
  if (saveThrows) throw std::bad_alloc();
  return PluginVST3::SaveState(chunk);
}

void Vst3TestPlugin::ConsumeMidi(const plugkit::MidiMessage& message) {
  // Stopping at the reserved capacity keeps push_back from reallocating during a call; later
  // messages go unrecorded but are still passed on.
  if (consumedMidi.size() < consumedMidi.capacity()) consumedMidi.push_back(message);
  PluginVST3::ConsumeMidi(message);
}

void Vst3TestPlugin::RenderAudioBlock(double** inputs, double** outputs, int nFrames) {
  PluginVST3::RenderAudioBlock(inputs, outputs, nFrames);
  renderedFrames += nFrames;
}

}  // namespace testsupport
