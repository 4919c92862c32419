// Arbitrary bytes as a state chunk read by the default parameter reader, and
// as positions and lengths given to the chunk's own readers. Nothing may
// crash or escape; every parameter stays finite and in its range; a value
// past the end of the chunk leaves its parameter as it was; every parameter
// is announced once; reads never reach outside the chunk.
//
// Input: byte 0 picks the start position (high bit set: negative), the rest
// is the chunk.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/plugin_base.h"
#include "core/state_chunk.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

class FuzzPlugin final : public plugkit::PluginBase {
 public:
  FuzzPlugin() : PluginBase(6, 1) {
    params[0]->DefineNumber("Level", 0.5, -10.0, 10.0, 0.01);
    params[1]->DefineChoice("Mode", 2, 5, "", 0, "");
    params[2]->DefineToggle("Power", true);
    params[3]->DefineNumber("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", plugkit::IParam::ShapeExp());
    params[4]->DefineNumber("Steps", 1.5, 0.0, 4.0, 0.5, "", plugkit::Quantized);
    params[5]->DefineNumber("Wide", 0.0, -1e300, 1e300, 1.0);
  }
  void BeginEditFromView(int) override {}
  void EndEditFromView(int) override {}
  void ApplyParamChange(int paramIdx) override {
    Require(paramIdx == announced);
    ++announced;
  }
  int announced = 0;
};

void CheckUnserialize(const plugkit::StateChunk& chunk, int startPos) {
  FuzzPlugin plugin;
  const int n = plugin.ParamCount();
  std::vector<double> before(n);
  for (int i = 0; i < n; ++i) before[i] = plugin.params[i]->value.load();

  const int result = plugin.UnserializeParams(chunk, startPos);

  const long long available = static_cast<long long>(chunk.Size()) - startPos;
  const int whole = startPos < 0 ? 0 : static_cast<int>(std::min<long long>(n, std::max(0LL, available) / 8));
  if (startPos < 0) {
    Require(result == startPos);
  } else if (whole == n) {
    Require(result == startPos + 8 * n);
  } else {
    Require(result == -1);
  }
  Require(plugin.announced == n);
  for (int i = 0; i < n; ++i) {
    const plugkit::IParam& param = *plugin.params[i];
    const double value = param.value.load();
    Require(std::isfinite(value));
    Require(value >= param.minValue && value <= param.maxValue);
    if (i >= whole) {
      Require(value == before[i]);
      continue;
    }
    double stored = 0.0;
    std::memcpy(&stored, chunk.Bytes() + startPos + 8 * i, sizeof stored);
    Require(value == (std::isfinite(stored) ? param.Conform(stored) : before[i]));
  }
}

// The chunk's first words taken as a position and a length, as a reader of
// length-prefixed fields would get them from a hostile chunk.
void CheckReads(const plugkit::StateChunk& chunk) {
  std::int32_t pos = 0;
  std::int32_t length = 0;
  if (chunk.ReadValue(pos, 0) < 0 || chunk.ReadValue(length, 4) < 0) return;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(chunk.Size()) + 1, 0xEE);
  const int afterBytes = chunk.ReadBytes(out.data(), length, pos);
  if (afterBytes >= 0) {
    Require(pos >= 0 && length >= 0 && static_cast<long long>(pos) + length <= chunk.Size());
    Require(afterBytes == pos + length);
    Require(out[static_cast<std::size_t>(length)] == 0xEE);
  } else {
    Require(out[0] == 0xEE);
  }
  double value = 7.0;
  const int afterValue = chunk.ReadValue(value, pos);
  Require(afterValue == -1 ? value == 7.0 : afterValue == pos + 8 && afterValue <= chunk.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int startPos = (data[0] & 0x80) != 0 ? -static_cast<int>(data[0] & 0x7f) - 1 : data[0];
  plugkit::StateChunk chunk;
  Require(chunk.AppendBytes(data + 1, static_cast<int>(size - 1)) == static_cast<int>(size - 1));
  CheckUnserialize(chunk, startPos);
  CheckReads(chunk);
  return 0;
}
