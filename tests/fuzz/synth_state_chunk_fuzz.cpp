// Arbitrary bytes as a synthesizer state chunk, read as Orrinvale::LoadState
// reads it: first its fields, then, when the reader accepts the chunk, the
// parameter values through the plug-in base over a small parameter set.
// Nothing may crash or read outside the chunk; an accepted chunk holds every
// value; texts stay within their limits; what the reader found writes back
// into a chunk that reads the same.
//
// Input: byte 0 picks the start position (high bit set: negative), the rest
// is the chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/plugin_base.h"
#include "core/state_chunk.h"
#include "synth/synth_state_chunk.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

class FuzzPlugin final : public plugkit::PluginBase {
 public:
  FuzzPlugin() : PluginBase(3, 1) {
    params[0]->DefineNumber("Volume", 0.0, 0.0, 100.0, 0.01, "%");
    params[1]->DefineNumber("Root", 110.0, 20.0, 2000.0, 0.1, "Hz", 0, "", plugkit::IParam::ShapeExp());
    params[2]->DefineToggle("Mute", false);
  }
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
};

bool Accepted(SynthStateKind kind) { return kind == SynthStateKind::kCurrent || kind == SynthStateKind::kBareParams; }

void CheckFields(const plugkit::StateChunk& chunk, int startPos, const SynthStateContents& contents, int paramCount) {
  if (!Accepted(contents.kind)) {
    Require(contents.paramsPos == -1 && !contents.pageState && contents.samplePath.empty());
    return;
  }
  Require(startPos >= 0 && contents.paramsPos >= startPos);
  Require(static_cast<long long>(contents.paramsPos) + 8LL * paramCount <= chunk.Size());
  if (contents.kind == SynthStateKind::kBareParams) {
    Require(contents.paramsPos == startPos && !contents.pageState && contents.samplePath.empty());
    return;
  }
  Require(contents.paramsPos >= startPos + 12);
  if (contents.pageState) {
    Require(contents.pageState->size() <= static_cast<std::size_t>(kMaxPageStateBytes));
    Require(contents.pageState->find('\0') == std::string::npos);
  }
  Require(contents.samplePath.size() <= static_cast<std::size_t>(kMaxSamplePathBytes));
  Require(contents.samplePath.find('\0') == std::string::npos);
}

void CheckRewrite(const plugkit::StateChunk& chunk, const SynthStateContents& contents, int paramCount) {
  plugkit::StateChunk rewritten;
  const std::string pageState = contents.pageState.value_or(std::string());
  Require(WriteSynthStateHeader(rewritten, pageState, contents.samplePath));
  const int paramsPos = rewritten.Size();
  Require(rewritten.AppendBytes(chunk.Bytes() + contents.paramsPos, 8 * paramCount) == paramsPos + 8 * paramCount);
  const SynthStateContents again = ReadSynthStateChunk(rewritten, 0, paramCount);
  Require(again.kind == SynthStateKind::kCurrent && again.paramsPos == paramsPos);
  Require(again.pageState.value_or(std::string()) == pageState);
  Require(again.samplePath == contents.samplePath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int startPos = (data[0] & 0x80) != 0 ? -static_cast<int>(data[0] & 0x7f) - 1 : data[0];
  plugkit::StateChunk chunk;
  Require(chunk.AppendBytes(data + 1, static_cast<int>(size - 1)) == static_cast<int>(size - 1));

  FuzzPlugin plugin;
  const int paramCount = plugin.ParamCount();
  const SynthStateContents contents = ReadSynthStateChunk(chunk, startPos, paramCount);
  CheckFields(chunk, startPos, contents, paramCount);
  if (Accepted(contents.kind)) {
    Require(plugin.UnserializeParams(chunk, contents.paramsPos) == contents.paramsPos + 8 * paramCount);
    if (contents.kind == SynthStateKind::kCurrent) CheckRewrite(chunk, contents, paramCount);
  }
  return 0;
}
