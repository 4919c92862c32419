#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The sample encoding of an AIFF or AIFC file.
enum AiffEncoding : uint8_t {
  kAiffBigEndianInt = 0,     // two's complement, most significant byte first
  kAiffLittleEndianInt = 1,  // two's complement, least significant byte first
  kAiffFloat32 = 2,          // IEEE 754 single, most significant byte first
  kAiffFloat64 = 3,          // IEEE 754 double, most significant byte first
};

// The project's own AIFF/AIFC reader, with the contract of DecodeAudioFile
// (synth/audio_file_decoder.h). The frame count is bounded by the sample data
// actually present, whatever the header claims.
bool DecodeAiff(const void* data, size_t size, std::vector<float>& out, double& sampleRate);

// One sample at p, scaled to -1..1 for the integer encodings (8, 16, 24 or 32
// bits; 8-bit samples are signed in both byte orders). kAiffFloat32 needs 32
// bits and kAiffFloat64 64; other pairs are never read and give 0.
double ReadAiffSample(AiffEncoding encoding, uint16_t bitsPerSample, const uint8_t* p);
