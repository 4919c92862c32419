/*
 * Decodes an AIFF or AIFC image in memory to mono floats. WalkChunks gathers the format and the
 * place of the sample data into an AiffLayout, checking each chunk against the image size;
 * DecodeAiff then validates the layout, settles the frame count and averages the channels of each
 * frame. ReadAiffSample turns the stored bytes of one sample into a double. The layout points into
 * the caller's image, which must stay in place during the decode.
 */
#include "synth/aiff_decoder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "synth/audio_file_decoder.h"
#include "synth/mix_down_to_mono.h"

namespace {

// Builds the value from the most significant byte down, walking backwards for little-endian data:
// bytes 12 34 give 0x1234, or 0x3412 when littleEndian is set. The caller ensures that byteCount
// bytes, at most 8, are readable.
uint64_t ReadUnsigned(const uint8_t* p, int byteCount, bool littleEndian) {
  uint64_t value = 0;
  for (int i = 0; i < byteCount; ++i) value = value << 8 | p[littleEndian ? byteCount - 1 - i : i];
  return value;
}

uint16_t ReadBigEndian16(const uint8_t* p) { return static_cast<uint16_t>(ReadUnsigned(p, 2, false)); }
uint32_t ReadBigEndian32(const uint8_t* p) { return static_cast<uint32_t>(ReadUnsigned(p, 4, false)); }

// Compares exactly four bytes, with case, so p needs no terminator.
bool HasId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The 80-bit IEEE extended value in which COMM stores the sample rate.
double ReadExtended(const uint8_t* p) {
  // Example for 44100 Hz: bytes 40 0E AC 44 and six zeros give exponent 16398 and mantissa 44100 *
  // 2^48. The scale is 16398 - 16446 = -48, which leaves 44100. The 16446 is the exponent bias
  // 16383 plus the 63 fraction bits of the mantissa.
  const uint16_t signAndExponent = ReadBigEndian16(p);
  const int exponent = signAndExponent & 0x7FFF;
  const uint64_t mantissa = ReadUnsigned(p + 2, 8, false);
  // Infinity and NaN, which have all exponent bits set, are returned as 0 just like a true zero.
  if (exponent == 0x7FFF || (exponent == 0 && mantissa == 0)) return 0.0;
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16446);
  return (signAndExponent & 0x8000) ? -magnitude : magnitude;
}

// The width comes from bitsPerSample alone: "in24" and "in32" only name the
// byte order, and "23ni"/"42ni" are their reversed, little-endian forms.
std::optional<AiffEncoding> EncodingOfCompressionType(const uint8_t* p) {
  static constexpr struct {
    const char* type;
    AiffEncoding encoding;
  } kTypes[] = {
      {"NONE", kAiffBigEndianInt},    {"twos", kAiffBigEndianInt},    {"in24", kAiffBigEndianInt},
      {"in32", kAiffBigEndianInt},    {"sowt", kAiffLittleEndianInt}, {"SOWT", kAiffLittleEndianInt},
      {"23ni", kAiffLittleEndianInt}, {"42ni", kAiffLittleEndianInt}, {"fl32", kAiffFloat32},
      {"FL32", kAiffFloat32},         {"fl64", kAiffFloat64},         {"FL64", kAiffFloat64},
  };
  for (const auto& known : kTypes)
    if (HasId(p, known.type)) return known.encoding;
  // Types outside the table, compressed ones among them, make the whole decode fail.
  return std::nullopt;
}

// Other widths, such as 12 bits, are refused. ReadAiffSample relies on this to keep its shift
// counts in range.
bool WidthFitsEncoding(AiffEncoding encoding, uint16_t bitsPerSample) {
  switch (encoding) {
    case kAiffFloat32:
      return bitsPerSample == 32;
    case kAiffFloat64:
      return bitsPerSample == 64;
    case kAiffBigEndianInt:
    case kAiffLittleEndianInt:
      return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
  }
  return false;
}

// What the chunk walk collects; a later COMM or valid SSND replaces an earlier one.
struct AiffLayout {
  bool commSeen = false;
  uint16_t channels = 0;
  uint32_t frameCountHint = 0;
  uint16_t bitsPerSample = 0;
  double rate = 0.0;
  // Stands unless an AIFC COMM chunk names another encoding; plain AIFF has no field for it.
  AiffEncoding encoding = kAiffBigEndianInt;
  const uint8_t* sampleData = nullptr;
  uint64_t sampleDataLength = 0;
};

// False when a COMM chunk names a compression type this reader does not know.
bool WalkChunks(const uint8_t* image, size_t size, AiffLayout& layout) {
  const bool isAifc = HasId(image + 8, "AIFC");
  // 64-bit offsets: a chunk size near 2^32 cannot wrap the end checks.
  uint64_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = image + pos;
    const uint64_t chunkSize = ReadBigEndian32(chunk + 4);
    // A chunk that runs past the end stops the walk without an error; what was gathered before it
    // still counts.
    if (pos + 8 + chunkSize > size) break;
    // 18 bytes hold the channel count (2), frame count (4), sample width (2) and rate (10). The
    // offsets below are 8 higher because they include the chunk header.
    if (HasId(chunk, "COMM") && chunkSize >= 18) {
      layout.commSeen = true;
      layout.channels = ReadBigEndian16(chunk + 8);
      layout.frameCountHint = ReadBigEndian32(chunk + 10);
      layout.bitsPerSample = ReadBigEndian16(chunk + 14);
      layout.rate = ReadExtended(chunk + 16);
      // AIFC adds a four-byte compression type after those 18 bytes, so the body must have 22 and
      // the type sits at 8 + 18 = 26.
      if (isAifc && chunkSize >= 22) {
        const std::optional<AiffEncoding> encoding = EncodingOfCompressionType(chunk + 26);
        if (!encoding) return false;
        layout.encoding = *encoding;
      }
    } else if (HasId(chunk, "SSND") && chunkSize >= 8) {
      const uint64_t offset = ReadBigEndian32(chunk + 8);
      // The body starts with 8 bytes of offset and block size, then offset bytes to skip. A
      // 1008-byte body with offset 8 leaves 992 bytes of samples. An offset beyond the body leaves
      // the layout unchanged.
      if (offset + 8 <= chunkSize) {
        layout.sampleData = chunk + 16 + offset;
        layout.sampleDataLength = chunkSize - offset - 8;
      }
    }
    // Chunks are padded to even length: a 5-byte body moves on by 8 + 5 + 1 = 14. Each step is at
    // least 8, so the walk ends.
    pos += 8 + chunkSize + (chunkSize & 1);
  }
  return true;
}

}  // namespace

double ReadAiffSample(AiffEncoding encoding, uint16_t bitsPerSample, const uint8_t* p) {
  switch (encoding) {
    case kAiffFloat32:
      if (bitsPerSample != 32) return 0.0;
      // The stored bits are taken as the float itself, with no scaling or clamping.
      return std::bit_cast<float>(static_cast<uint32_t>(ReadUnsigned(p, 4, false)));
    case kAiffFloat64:
      if (bitsPerSample != 64) return 0.0;
      return std::bit_cast<double>(ReadUnsigned(p, 8, false));
    case kAiffBigEndianInt:
    case kAiffLittleEndianInt: {
      // Leaves 32 to 56 unused bits below, so both shifts are valid.
      if (!WidthFitsEncoding(encoding, bitsPerSample)) return 0.0;
      const uint64_t raw = ReadUnsigned(p, bitsPerSample / 8, encoding == kAiffLittleEndianInt);
      const int unusedBits = 64 - bitsPerSample;
      // Moves the sample's sign bit to bit 63 and shifts back arithmetically to extend the sign.
      // The 24-bit value 0x800000 becomes -8388608, and scaling by 2^-23 gives -1.0; the largest,
      // 0x7FFFFF, stays just below 1.
      const auto value = static_cast<int64_t>(raw << unusedBits) >> unusedBits;
      return std::ldexp(static_cast<double>(value), 1 - bitsPerSample);
    }
  }
  return 0.0;
}

// Writes out and sampleRate only on success; each failure returns before touching them.
bool DecodeAiff(const void* data, size_t size, std::vector<float>& out, double& sampleRate) {
  // 20 bytes are the 12-byte form header and one 8-byte chunk header.
  if (data == nullptr || size < 20) return false;
  AiffLayout layout;
  if (!WalkChunks(static_cast<const uint8_t*>(data), size, layout)) return false;
  // Zero channels or a zero width must be refused here, as either would make frameBytes 0 and the
  // division below invalid.
  if (!layout.commSeen || layout.sampleData == nullptr || layout.channels == 0 ||
      layout.bitsPerSample == 0 || !IsUsableFileSampleRate(layout.rate))
    return false;
  if (!WidthFitsEncoding(layout.encoding, layout.bitsPerSample)) return false;

  const uint64_t bytesPerSample = (layout.bitsPerSample + 7u) / 8u;
  const uint64_t frameBytes = layout.channels * bytesPerSample;
  // Rounds down, so an incomplete last frame is dropped.
  uint64_t frames = layout.sampleDataLength / frameBytes;
  // The header's count can only shorten the result: with data for 1200 frames a count of 1000
  // gives 1000, and with data for 800 it gives 800. A count of 0 means the data length decides.
  if (layout.frameCountHint > 0 && frames >= layout.frameCountHint) frames = layout.frameCountHint;
  if (frames == 0 || frames > kMaxDecodedFrames) return false;

  std::vector<float> mono;
  try {
    mono.resize(frames);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint64_t f = 0; f < frames; ++f) {
    const uint8_t* frame = layout.sampleData + f * frameBytes;
    // Summed in double so that adding up many channels loses little precision before the result
    // becomes a float.
    double sum = 0.0;
    for (uint32_t c = 0; c < layout.channels; ++c)
      sum += ReadAiffSample(layout.encoding, layout.bitsPerSample, frame + c * bytesPerSample);
    mono[f] = ChannelMean(sum, layout.channels);
  }
  // Swapped in only when complete, so the caller never sees a half-filled array.
  out.swap(mono);
  sampleRate = layout.rate;
  return true;
}
