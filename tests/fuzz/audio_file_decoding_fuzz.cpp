// Arbitrary images through DecodeAudioFile and, past its signature check,
// straight into DecodeAiff. Besides the sanitizers' findings, a broken
// decoder contract aborts with its reason.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "synth/aiff_decoder.h"
#include "synth/audio_file_decoder.h"

namespace {

using Decoder = bool (*)(const void*, size_t, std::vector<float>&, double&);

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "decoder contract broken: %s\n", what);
  std::abort();
}

void CheckContract(Decoder decode, const uint8_t* data, size_t size) {
  std::vector<float> out{42.0f};
  double rate = -1.0;
  if (!decode(data, size, out, rate)) {
    Require(out == std::vector<float>{42.0f} && rate == -1.0, "a failed decode changed its results");
    return;
  }
  Require(!out.empty(), "success without frames");
  Require(out.size() <= kMaxDecodedFrames, "more frames than a slot can count");
  Require(std::isfinite(rate) && rate > 0.0, "a sample rate that is not finite and above 0");
  for (float sample : out) Require(std::isfinite(sample), "a sample that is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckContract(DecodeAudioFile, data, size);
  CheckContract(DecodeAiff, data, size);
  return 0;
}
