// Writes the seed images of audio_file_decoding_fuzz into the folder given:
// one small valid image per decoder path and encoding, and the lying headers
// that must fail without a large allocation.
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "tests/support/audio_fixtures.h"

namespace {

using namespace testsupport;

void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& image) {
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!file) {
    std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
    std::exit(1);
  }
}

Bytes Aifc(const char* type, uint16_t channels, uint16_t bits, const Bytes& samples) {
  return MakeForm("AIFC", {Chunk("FVER", Bytes{0xA2, 0x80, 0x51, 0x40}),
                           Chunk("COMM", CommPayload(channels, 0, bits, ExtendedRate(44100), type)),
                           Chunk("SSND", SsndPayload(samples, 4))});
}

Bytes Ramp(int count, int step) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<uint8_t>(i * step));
  return b;
}

// RF64 whose ds64 chunk claims a frame count the image cannot hold.
Bytes LyingRf64(uint64_t claimedFrames) {
  Bytes b{'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'd', 's', '6', '4'};
  AppendLittleEndian(b, 28, 4);
  AppendLittleEndian(b, 72 + 32, 8);
  AppendLittleEndian(b, 32, 8);
  AppendLittleEndian(b, claimedFrames, 8);
  AppendLittleEndian(b, 0, 4);
  b.insert(b.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0});
  b.insert(b.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  const Bytes samples = Ramp(32, 8);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// Mono MS-ADPCM whose every nibble is +7, the steepest rise: the step size
// triples per nibble up to its 2^31 - 1 cap, and the decoder's sum overflows
// before its clamp (what cmake/dr_libs_ubsan_ignorelist.txt lets pass).
Bytes MsAdpcmStepOverflow() {
  constexpr int kNibbleBytes = 32;
  constexpr int kBlockAlign = 7 + kNibbleBytes;
  Bytes b{'R', 'I', 'F', 'F'};
  AppendLittleEndian(b, 4 + 24 + 8 + kBlockAlign, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendLittleEndian(b, 16, 4);
  AppendLittleEndian(b, 2, 2);  // MS-ADPCM
  AppendLittleEndian(b, 1, 2);
  AppendLittleEndian(b, 8000, 4);
  AppendLittleEndian(b, 4000, 4);  // bytes per second, not read
  AppendLittleEndian(b, kBlockAlign, 2);
  AppendLittleEndian(b, 4, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  AppendLittleEndian(b, kBlockAlign, 4);
  b.push_back(0);                     // predictor
  AppendLittleEndian(b, 0x7FFF, 2);   // step size
  AppendLittleEndian(b, 0, 4);        // the two first samples
  b.insert(b.end(), kNibbleBytes, 0x77);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  std::vector<int16_t> stereo;
  for (int i = 0; i < 48; ++i) stereo.push_back(static_cast<int16_t>(i * 1300 - 30000));
  Write(folder, "stereo.wav", MakeWav16(stereo, 2, 44100));
  Write(folder, "stereo.flac", MakeFlac16(stereo, 2, 48000));
  Write(folder, "stereo.oga", MakeOggFlac16(stereo, 2, 48000));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Write(folder, "nonfinite.wav", MakeWavFloat({nan, 1.0f, std::numeric_limits<float>::infinity(), -1.0f}, 2, 8000));
  const Bytes mp3 = MakeMp3Tone();
  Write(folder, "two_frames.mp3", Bytes(mp3.begin(), mp3.begin() + 2 * 417));

  Write(folder, "twos16.aiff", MakeForm("AIFF", {Chunk("COMM", CommPayload(2, 0, 16, ExtendedRate(22050))),
                                                 Chunk("SSND", SsndPayload(Ramp(64, 3)))}));
  Write(folder, "pcm8_odd_chunk.aiff",
        MakeForm("AIFF", {Chunk("ANNO", Bytes{'o', 'd', 'd'}), Chunk("COMM", CommPayload(1, 20, 8, ExtendedRate(8000))),
                          Chunk("SSND", SsndPayload(Ramp(33, 5)))}));
  Write(folder, "sowt24.aifc", Aifc("sowt", 1, 24, Ramp(48, 7)));
  Write(folder, "in32.aifc", Aifc("in32", 2, 32, Ramp(64, 9)));
  Bytes fl32;
  for (float v : {0.5f, -0.25f, nan, 1.0f}) AppendBigEndian(fl32, std::bit_cast<uint32_t>(v), 4);
  Write(folder, "fl32.aifc", Aifc("fl32", 1, 32, fl32));
  Bytes fl64;
  for (double v : {0.5, 1e300}) AppendBigEndian(fl64, std::bit_cast<uint64_t>(v), 8);
  Write(folder, "fl64.aifc", Aifc("fl64", 1, 64, fl64));
  Write(folder, "many_channels.aiff", MakeForm("AIFF", {Chunk("COMM", CommPayload(65535, 0xFFFFFFFF, 32, ExtendedRate(44100))),
                                                        Chunk("SSND", SsndPayload(Ramp(40, 1)))}));

  // dr_wav alone would seek back to this format chunk, claiming 4 GiB, forever.
  Bytes endlessFormat = MakeWav16(stereo, 2, 44100);
  endlessFormat.insert(endlessFormat.begin() + 36, {0, 0});  // cbSize 0
  endlessFormat[16] = 0xF8;
  endlessFormat[17] = endlessFormat[18] = endlessFormat[19] = 0xFF;
  Write(folder, "endless_format.wav", endlessFormat);
  Bytes endlessSecondFormat = MakeWav16(stereo, 2, 44100);
  const Bytes secondFormat{'f', 'm', 't', ' ', 0xF8, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 0x44, 0xAC, 0, 0,
                           0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
  endlessSecondFormat.insert(endlessSecondFormat.begin() + 36, secondFormat.begin(), secondFormat.end());
  Write(folder, "endless_second_format.wav", endlessSecondFormat);
  Write(folder, "msadpcm_step_overflow.wav", MsAdpcmStepOverflow());
  // dr_wav would allocate 1 GiB for this count.
  Write(folder, "lying_count.rf64", LyingRf64(uint64_t{1} << 28));

  return 0;
}
