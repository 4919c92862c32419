#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tests/support/audio_fixtures.h"

namespace testsupport {

// A decoder of whole audio-file images, as DecodeAiff and DecodeAudioFile are.
using AudioDecoder = bool (*)(const void* data, size_t size, std::vector<float>& out, double& sampleRate);

struct Decoded {
  bool ok = false;
  std::vector<float> samples;
  double rate = 0.0;
};

inline Decoded DecodeWith(AudioDecoder decode, const Bytes& image) {
  Decoded d;
  d.ok = decode(image.data(), image.size(), d.samples, d.rate);
  return d;
}

// Decodes an image that must fail and checks that out and sampleRate kept
// what they held.
inline void ExpectFailsUnchanged(AudioDecoder decode, const Bytes& image) {
  std::vector<float> out{7.0f};
  double rate = 123.0;
  EXPECT_FALSE(decode(image.data(), image.size(), out, rate));
  EXPECT_EQ(out, std::vector<float>{7.0f});
  EXPECT_EQ(rate, 123.0);
}

}  // namespace testsupport
