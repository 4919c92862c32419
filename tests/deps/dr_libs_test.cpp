// miniaudio's dr_wav, dr_flac and dr_mp3 decode streams built by hand
// (tests/support/audio_fixtures.h): no encoder and no binary fixture needed.
#include <gtest/gtest.h>

#include <miniaudio_decoders.h>

#include "tests/support/audio_fixtures.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = testsupport::Bytes;

// The samples are interleaved, so there are frames * channels of them. The deleter is a function
// pointer because each decoder has its own free function, and one type has to hold the results of
// all three.
struct Decoded {
    unsigned channels = 0;
    unsigned rate = 0;
    ma_uint64 frames = 0;
    std::unique_ptr<float, void (*)(float*)> samples{nullptr, [](float*) {}};
};

constexpr int kFrames = 200;

// Left a ramp over the whole 16-bit range, right its negation.
std::int16_t sampleAt(int frame, int channel)
{
    // The ramp runs from -32000 at frame 0 through 0 at frame 100 to 31680 at frame 199, so the
    // negated channel also fits into 16 bits.
    const int left = -32000 + frame * 320;
    return static_cast<std::int16_t>(channel == 0 ? left : -left);
}

std::vector<std::int16_t> rampSamples()
{
    std::vector<std::int16_t> interleaved;
    for (int f = 0; f < kFrames; ++f)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(sampleAt(f, c));
    return interleaved;
}

Bytes makeWav() { return testsupport::MakeWav16(rampSamples(), 2, 44100); }
Bytes makeFlac() { return testsupport::MakeFlac16(rampSamples(), 2, 44100); }
Bytes makeMp3() { return testsupport::MakeMp3Tone(); }

Decoded decodeWav(const Bytes& b)
{
    Decoded d;
    float* p = ma_dr_wav_open_memory_and_read_pcm_frames_f32(b.data(), b.size(), &d.channels,
                                                             &d.rate, &d.frames, nullptr);
    // If decoding fails, p is null, and unique_ptr does not call its deleter for null.
    d.samples = {p, [](float* q) { ma_dr_wav_free(q, nullptr); }};
    return d;
}

Decoded decodeFlac(const Bytes& b)
{
    Decoded d;
    float* p = ma_dr_flac_open_memory_and_read_pcm_frames_f32(b.data(), b.size(), &d.channels,
                                                              &d.rate, &d.frames, nullptr);
    d.samples = {p, [](float* q) { ma_dr_flac_free(q, nullptr); }};
    return d;
}

Decoded decodeMp3(const Bytes& b)
{
    Decoded d;
    ma_dr_mp3_config config{};
    float* p = ma_dr_mp3_open_memory_and_read_pcm_frames_f32(b.data(), b.size(), &config,
                                                             &d.frames, nullptr);
    // The MP3 call reports channels and rate through its config, so they can be copied only after
    // it has returned.
    d.channels = config.channels;
    d.rate = config.sampleRate;
    d.samples = {p, [](float* q) { ma_dr_mp3_free(q, nullptr); }};
    return d;
}

} // namespace

TEST(DrLibs, LosslessDecodersReturnTheExactSamples)
{
    const struct { const char* name; Decoded decoded; } cases[] = {
        {"wav", decodeWav(makeWav())},
        {"flac", decodeFlac(makeFlac())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.decoded.samples, nullptr);
        EXPECT_EQ(c.decoded.channels, 2u);
        EXPECT_EQ(c.decoded.rate, 44100u);
        ASSERT_EQ(c.decoded.frames, static_cast<ma_uint64>(kFrames));
        int mismatches = 0;
        // Comparing floats for equality is right here: a 16-bit integer divided by 32768, a power
        // of two, is exact in a float, as in -32000 / 32768 = -0.9765625. Mismatches are counted
        // so that a broken decoder gives one failure instead of hundreds.
        for (int f = 0; f < kFrames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                mismatches += c.decoded.samples.get()[f * 2 + ch] != sampleAt(f, ch) / 32768.f;
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(DrLibs, FlacWithABadChecksumIsRejected)
{
    Bytes flac = makeFlac();
    // Flipping one bit keeps the length of the stream, and a CRC detects every single-bit error.
    flac[flac.size() - 10] ^= 0x01; // a sample bit of the second channel
    const Decoded d = decodeFlac(flac);
    EXPECT_EQ(d.frames, 0u) << "the frame failing its CRC-16 is dropped";
}

TEST(DrLibs, Mp3DecodesToTheEncodedTone)
{
    const Decoded d = decodeMp3(makeMp3());
    ASSERT_NE(d.samples, nullptr);
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.rate, 44100u);
    EXPECT_EQ(d.frames, static_cast<ma_uint64>(testsupport::kMp3TonePcmFrames));

    // Past the decoder's start-up, the strongest of 1024 DFT bins is the line's.
    const int n = 1024, start = 2 * 1152;
    // The window ends at 2304 + 1024 = 3328 frames, and reading x is valid only if that many were
    // decoded.
    ASSERT_GE(d.frames, static_cast<ma_uint64>(start + n));
    const float* x = d.samples.get() + start;
    int peak = 0;
    double peakMagnitude = 0, energy = 0;
    // Bin k stands for k * 44100 / 1024 Hz, about 43 Hz apart. Bin 0 is the constant part, and for
    // real input the bins above n / 2 only mirror those below.
    for (int k = 1; k < n / 2; ++k) {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += double(x[i]) * std::polar(1.0, -2 * M_PI * k * i / n);
        if (std::abs(sum) > peakMagnitude) {
            peakMagnitude = std::abs(sum);
            peak = k;
        }
    }
    // The sum of squares over n gives the mean power. Its root is the RMS level, which for a sine
    // of amplitude 0.125 is about 0.088.
    for (int i = 0; i < n; ++i)
        energy += double(x[i]) * x[i];
    // The 576 lines share the band up to 22050 Hz, so each is 44100 / 1152, about 38.3 Hz, wide,
    // and the 0.5 picks its middle. The tolerance of two bins is about 86 Hz.
    const double expectedHz = (testsupport::kMp3ToneLine + 0.5) * 44100 / 1152;
    EXPECT_NEAR(peak * 44100.0 / n, expectedHz, 2 * 44100.0 / n);
    // global_gain 198 scales the line to 2^-3, a sine of that amplitude.
    EXPECT_NEAR(std::sqrt(energy / n), 0.125 / std::sqrt(2.0), 0.01);
}
