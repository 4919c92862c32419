#include "synth/audio_file_decoder.h"

#include <miniaudio_decoders.h>

#include <cstring>
#include <memory>
#include <new>

#include "synth/aiff_decoder.h"
#include "synth/mix_down_to_mono.h"

namespace {

bool HasId(const uint8_t* p, const char* id, size_t length = 4) {
  return std::memcmp(p, id, length) == 0;
}

uint64_t ReadUnsigned(const uint8_t* p, size_t byteCount, bool bigEndian) {
  uint64_t value = 0;
  for (size_t i = 0; i < byteCount; ++i) value = value << 8 | p[bigEndian ? i : byteCount - 1 - i];
  return value;
}

using DecoderFree = void (*)(void*, const ma_allocation_callbacks*);

struct DecoderBufferRelease {
  DecoderFree freeBuffer;
  void operator()(float* buffer) const { freeBuffer(buffer, nullptr); }
};

// The common tail of the three dr_libs paths: the decoder's interleaved
// buffer becomes the mono result, and the buffer is freed in every case.
bool TakeDecoderOutput(float* interleaved, DecoderFree freeBuffer, ma_uint64 frameCount,
                       unsigned channels, unsigned rate, std::vector<float>& out,
                       double& sampleRate) {
  if (interleaved == nullptr) return false;
  const std::unique_ptr<float, DecoderBufferRelease> owned(interleaved, {freeBuffer});
  if (frameCount == 0 || channels == 0 || !IsUsableFileSampleRate(rate) || frameCount > kMaxDecodedFrames)
    return false;
  std::vector<float> mono;
  MixDownToMono(interleaved, frameCount, channels, mono);
  if (mono.empty()) return false;
  out.swap(mono);
  sampleRate = rate;
  return true;
}

// dr_wav sizes its buffer from the header's frame count before it reads a
// sample. No format it reads packs more than two samples into a byte (4-bit
// ADPCM), so a header claiming more than four per byte of the image is lying
// and must not get as far as that allocation; nor may a count that no slot
// can hold.
constexpr uint64_t kMaxWavSamplesPerImageByte = 4;

bool WavHeaderFitsImage(const void* data, size_t size) {
  ma_dr_wav wav;
  if (!ma_dr_wav_init_memory(&wav, data, size, nullptr)) return false;
  const uint64_t frames = wav.totalPCMFrameCount;
  const uint64_t channels = wav.channels;
  ma_dr_wav_uninit(&wav);
  return channels > 0 && frames <= kMaxDecodedFrames &&
         frames <= kMaxWavSamplesPerImageByte * size / channels;
}

// Chunk headers of the RIFF family (RIFF, RIFX, RF64) and of Sony Wave64.
struct WavChunkLayout {
  size_t idBytes;
  size_t sizeBytes;
  bool bigEndian;
  bool sizeCountsHeader;  // Sony Wave64
  uint64_t alignment;
  uint64_t firstChunk;
};

// dr_wav skips the rest of a "fmt " chunk with a seek by an int, so a format
// chunk declaring 2 GiB or more seeks backwards and its reader never ends. A
// format chunk that runs past the end of the image is no WAV file: refuse it.
bool WavFormatChunkFitsImage(const void* data, size_t size) {
  static constexpr uint8_t kWave64Guid[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                              0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  const auto* image = static_cast<const uint8_t*>(data);
  if (size < 4) return true;
  WavChunkLayout layout{4, 4, false, false, 2, 12};
  if (HasId(image, "RIFX")) {
    layout.bigEndian = true;
  } else if (HasId(image, "riff")) {
    layout = {16, 8, false, true, 8, 40};
  } else if (!HasId(image, "RIFF") && !HasId(image, "RF64")) {
    return true;  // not a container whose format chunk dr_wav reads
  }
  const uint64_t headerBytes = layout.idBytes + layout.sizeBytes;
  uint64_t pos = layout.firstChunk;
  while (pos + headerBytes <= size) {
    const uint8_t* id = image + pos;
    uint64_t bodyBytes = ReadUnsigned(id + layout.idBytes, layout.sizeBytes, layout.bigEndian);
    if (layout.sizeCountsHeader) {
      if (bodyBytes < headerBytes) return true;
      bodyBytes -= headerBytes;
    }
    const bool idMatches = layout.idBytes == 4 || std::memcmp(id + 4, kWave64Guid, 12) == 0;
    // dr_wav reads every format chunk before the data; its walk ends at the
    // first chunk that runs past the end.
    if (bodyBytes > size - pos - headerBytes) return !(idMatches && HasId(id, "fmt "));
    if (idMatches && HasId(id, "data")) return true;
    pos += headerBytes + (bodyBytes + layout.alignment - 1) / layout.alignment * layout.alignment;
  }
  return true;
}

bool DecodeCommitted(AudioFileFormat format, const void* data, size_t size,
                     std::vector<float>& out, double& sampleRate) {
  switch (format) {
    case AudioFileFormat::kWav:
      return DecodeWav(data, size, out, sampleRate);
    case AudioFileFormat::kAiff:
      return DecodeAiff(data, size, out, sampleRate);
    case AudioFileFormat::kFlac:
      return DecodeFlac(data, size, out, sampleRate);
    case AudioFileFormat::kMp3:
      return DecodeMp3(data, size, out, sampleRate);
    case AudioFileFormat::kUnknown:
      break;
  }
  return DecodeWav(data, size, out, sampleRate) || DecodeFlac(data, size, out, sampleRate) ||
         DecodeMp3(data, size, out, sampleRate);
}

}  // namespace

AudioFileFormat DetectAudioFileFormat(const void* data, size_t size) {
  if (data == nullptr || size < 16) return AudioFileFormat::kUnknown;
  const auto* p = static_cast<const uint8_t*>(data);
  if (HasId(p, "RIFF") && HasId(p + 8, "WAVE")) return AudioFileFormat::kWav;
  if (HasId(p, "FORM") && (HasId(p + 8, "AIFF") || HasId(p + 8, "AIFC")))
    return AudioFileFormat::kAiff;
  if (HasId(p, "fLaC")) return AudioFileFormat::kFlac;
  if (HasId(p, "ID3", 3) || (p[0] == 0xFF && (p[1] & 0xE0) == 0xE0)) return AudioFileFormat::kMp3;
  return AudioFileFormat::kUnknown;
}

bool DecodeAudioFile(const void* data, size_t size, std::vector<float>& out, double& sampleRate) {
  if (data == nullptr || size < 16) return false;
  // A mono array the machine cannot hold fails the load like a decoder's
  // own failed allocation.
  try {
    return DecodeCommitted(DetectAudioFileFormat(data, size), data, size, out, sampleRate);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DecodeWav(const void* data, size_t size, std::vector<float>& out, double& sampleRate) {
  if (data == nullptr || size == 0 || !WavFormatChunkFitsImage(data, size) ||
      !WavHeaderFitsImage(data, size))
    return false;
  unsigned channels = 0, rate = 0;
  ma_uint64 frames = 0;
  float* buffer =
      ma_dr_wav_open_memory_and_read_pcm_frames_f32(data, size, &channels, &rate, &frames, nullptr);
  return TakeDecoderOutput(buffer, ma_dr_wav_free, frames, channels, rate, out, sampleRate);
}

bool DecodeFlac(const void* data, size_t size, std::vector<float>& out, double& sampleRate) {
  if (data == nullptr || size == 0) return false;
  unsigned channels = 0, rate = 0;
  ma_uint64 frames = 0;
  float* buffer =
      ma_dr_flac_open_memory_and_read_pcm_frames_f32(data, size, &channels, &rate, &frames, nullptr);
  return TakeDecoderOutput(buffer, ma_dr_flac_free, frames, channels, rate, out, sampleRate);
}

bool DecodeMp3(const void* data, size_t size, std::vector<float>& out, double& sampleRate) {
  if (data == nullptr || size == 0) return false;
  ma_dr_mp3_config config{};
  ma_uint64 frames = 0;
  float* buffer = ma_dr_mp3_open_memory_and_read_pcm_frames_f32(data, size, &config, &frames, nullptr);
  return TakeDecoderOutput(buffer, ma_dr_mp3_free, frames, config.channels, config.sampleRate, out,
                           sampleRate);
}
