#pragma once

#include <cstdint>
#include <vector>

// Small audio-file images built by hand, so tests need neither an encoder
// nor binary fixture files.
namespace testsupport {

using Bytes = std::vector<uint8_t>;

// RIFF/WAVE, 16-bit PCM; samples interleaved.
Bytes MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate);

// RIFF/WAVE, 32-bit IEEE float; samples interleaved.
Bytes MakeWavFloat(const std::vector<float>& interleaved, uint16_t channels, uint32_t sampleRate);

// FLAC: STREAMINFO and one frame of VERBATIM 16-bit subframes with correct
// CRC-8 and CRC-16 (the decoder checks both). At most 65536 frames, 8 channels.
Bytes MakeFlac16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate);

// The same stream in Ogg pages (the FLAC-in-Ogg mapping: the mapping header
// with STREAMINFO, a VORBIS_COMMENT packet, the frame), with page CRCs.
Bytes MakeOggFlac16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate);

// MPEG-1 Layer III, mono, 44.1 kHz, 128 kbit/s, without an ID3 tag (it starts
// 0xFF 0xFB). Every granule holds one spectral line (index kMp3ToneLine,
// Huffman table 1), which decodes to a steady tone near
// (kMp3ToneLine + 0.5) * 44100 / 1152 Hz at amplitude 2^-3.
inline constexpr int kMp3ToneMpegFrames = 12;
inline constexpr int kMp3TonePcmFrames = kMp3ToneMpegFrames * 1152;
inline constexpr int kMp3ToneLine = 26;  // subband 1, clear of the alias butterflies
Bytes MakeMp3Tone();

// AIFF and AIFC pieces. A chunk is its id, its big-endian size and its
// payload, plus a pad byte when the size is odd.
Bytes Chunk(const char* id, const Bytes& payload);
// "FORM", the big-endian size of what follows, the form type, the chunks.
Bytes MakeForm(const char* formType, const std::vector<Bytes>& chunks);
// A positive finite rate as the 80-bit extended value of COMM.
Bytes ExtendedRate(double rate);
// COMM payload; with a compression type it is the 22-byte AIFC form.
Bytes CommPayload(uint16_t channels, uint32_t frameCount, uint16_t bitsPerSample,
                  const Bytes& extendedRate, const char* compressionType = nullptr);
// SSND payload: offset, block size 0, offset filler bytes, then the samples.
Bytes SsndPayload(const Bytes& sampleBytes, uint32_t offset = 0);
// 16-bit samples big-endian, as SSND holds them.
Bytes Samples16(const std::vector<int16_t>& values);
// AIFF, 16-bit mono, with a frame count of 0 in COMM.
Bytes MonoAiff16(const std::vector<int16_t>& values, const Bytes& extendedRate);

void AppendBigEndian(Bytes& bytes, uint64_t value, int byteCount);
void AppendLittleEndian(Bytes& bytes, uint64_t value, int byteCount);

}  // namespace testsupport
