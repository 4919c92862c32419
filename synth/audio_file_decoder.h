#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole audio-file images in memory to one mono channel at the file's own
// rate. Every decoder here has the same contract: on success out holds the
// frames (at least one, at most kMaxDecodedFrames, every value finite) and
// sampleRate the file's rate (kMinFileSampleRate .. kMaxFileSampleRate); on
// failure neither changes.

// The most frames a sample slot can count (its length is an int32).
inline constexpr uint64_t kMaxDecodedFrames = INT32_MAX;

// The file rates a sample is accepted at. No recording is made outside them,
// and a rate far outside makes the grains' playhead step and spans absurd
// (1e300 Hz steps past any sample in one frame; 1e-300 Hz never moves).
inline constexpr double kMinFileSampleRate = 1.0;
inline constexpr double kMaxFileSampleRate = 10e6;

// True for a rate within kMinFileSampleRate .. kMaxFileSampleRate (so never
// for NaN).
inline bool IsUsableFileSampleRate(double rate) {
  return rate >= kMinFileSampleRate && rate <= kMaxFileSampleRate;
}

enum class AudioFileFormat { kUnknown, kWav, kAiff, kFlac, kMp3 };

// The format that the image's first bytes commit it to, tested in the order
// WAV, AIFF, FLAC, MP3; kUnknown for images under 16 bytes.
AudioFileFormat DetectAudioFileFormat(const void* data, size_t size);

// Decodes with the decoder of the detected format only; an image of no known
// format is tried as WAV, then FLAC, then MP3, and the first success counts.
bool DecodeAudioFile(const void* data, size_t size, std::vector<float>& out, double& sampleRate);

// The paths through dr_wav, dr_flac and dr_mp3. DecodeWav first refuses the
// headers that would make dr_wav allocate more than the image can fill or
// never finish reading.
bool DecodeWav(const void* data, size_t size, std::vector<float>& out, double& sampleRate);
bool DecodeFlac(const void* data, size_t size, std::vector<float>& out, double& sampleRate);
bool DecodeMp3(const void* data, size_t size, std::vector<float>& out, double& sampleRate);
