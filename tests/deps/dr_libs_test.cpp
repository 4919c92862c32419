// miniaudio's dr_wav, dr_flac and dr_mp3 decode streams the test builds by
// hand: no encoder and no binary fixture needed.
#include <gtest/gtest.h>

#include <miniaudio_decoders.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    unsigned channels = 0;
    unsigned rate = 0;
    ma_uint64 frames = 0;
    std::unique_ptr<float, void (*)(float*)> samples{nullptr, [](float*) {}};
};

// MSB-first bit writer for the FLAC and MP3 streams.
class Bits {
public:
    void put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= ((value >> i) & 1u) << (7 - used_ % 8);
            ++used_;
        }
    }
    std::size_t bitCount() const { return used_; }
    Bytes& bytes() { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

void putLe(Bytes& b, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

constexpr int kFrames = 200;

// Left a ramp over the whole 16-bit range, right its negation.
std::int16_t sampleAt(int frame, int channel)
{
    const int left = -32000 + frame * 320;
    return static_cast<std::int16_t>(channel == 0 ? left : -left);
}

Bytes makeWav()
{
    Bytes b;
    putTag(b, "RIFF");
    putLe(b, 36 + kFrames * 4, 4);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putLe(b, 16, 4);
    putLe(b, 1, 2); // PCM
    putLe(b, 2, 2);
    putLe(b, 44100, 4);
    putLe(b, 44100 * 4, 4);
    putLe(b, 4, 2);
    putLe(b, 16, 2);
    putTag(b, "data");
    putLe(b, kFrames * 4, 4);
    for (int f = 0; f < kFrames; ++f)
        for (int c = 0; c < 2; ++c)
            putLe(b, static_cast<std::uint16_t>(sampleAt(f, c)), 2);
    return b;
}

std::uint8_t crc8(const std::uint8_t* p, std::size_t n)
{
    std::uint8_t crc = 0;
    while (n--) {
        crc ^= *p++;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t crc16(const std::uint8_t* p, std::size_t n)
{
    std::uint16_t crc = 0;
    while (n--) {
        crc ^= static_cast<std::uint16_t>(*p++ << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// STREAMINFO plus one frame of two VERBATIM subframes; the decoder checks both CRCs.
Bytes makeFlac()
{
    Bits info;
    info.put(kFrames, 16); // min and max block size
    info.put(kFrames, 16);
    info.put(0, 24); // frame sizes unknown
    info.put(0, 24);
    info.put(44100, 20);
    info.put(2 - 1, 3);
    info.put(16 - 1, 5);
    info.put(0, 4); // total samples, 36 bits
    info.put(kFrames, 32);
    for (int i = 0; i < 4; ++i)
        info.put(0, 32); // no MD5

    Bytes b{'f', 'L', 'a', 'C', 0x80, 0, 0, 34}; // last block, STREAMINFO, 34 bytes
    b.insert(b.end(), info.bytes().begin(), info.bytes().end());

    Bits frame;
    frame.put(0x3FFE, 14); // sync
    frame.put(0, 2);       // reserved, fixed block size
    frame.put(0b0110, 4);  // block size - 1 follows in 8 bits
    frame.put(0b1001, 4);  // 44.1 kHz
    frame.put(0b0001, 4);  // two independent channels
    frame.put(0b100, 3);   // 16 bits per sample
    frame.put(0, 1);
    frame.put(0, 8); // frame number 0
    frame.put(kFrames - 1, 8);
    frame.put(crc8(frame.bytes().data(), frame.bytes().size()), 8);
    for (int c = 0; c < 2; ++c) {
        frame.put(0b00000010, 8); // VERBATIM, no wasted bits
        for (int f = 0; f < kFrames; ++f)
            frame.put(static_cast<std::uint16_t>(sampleAt(f, c)), 16);
    }
    frame.put(crc16(frame.bytes().data(), frame.bytes().size()), 16);
    b.insert(b.end(), frame.bytes().begin(), frame.bytes().end());
    return b;
}

// MPEG-1 Layer III, mono, 44.1 kHz, 128 kbit/s. Every granule holds one
// spectral line (index kMp3Line, Huffman table 1) and nothing else, which
// decodes to a steady tone near (kMp3Line + 0.5) * 44100 / 1152 Hz.
constexpr int kMp3Frames = 12;
constexpr int kMp3Line = 26; // subband 1, clear of the alias butterflies

Bytes makeMp3()
{
    Bytes b;
    for (int n = 0; n < kMp3Frames; ++n) {
        Bits f;
        f.put(0xFFFB90C0u, 32); // sync, MPEG-1, Layer III, no CRC, 128 kbit/s, 44.1 kHz, mono
        f.put(0, 9);            // main_data_begin: no reservoir
        f.put(0, 5 + 4);        // private bits, scfsi
        const int pairs = kMp3Line / 2 + 1;
        const int huffmanBits = (pairs - 1) + 3; // "1" per zero pair, then "01" and a sign
        for (int gr = 0; gr < 2; ++gr) {
            f.put(huffmanBits, 12); // part2_3_length: no scale factors
            f.put(pairs, 9);        // big_values
            f.put(210 - 12, 8);     // global_gain: 2^-3
            f.put(0, 4);            // scalefac_compress
            f.put(0, 1);            // long blocks
            f.put(1, 5);            // table_select x3
            f.put(1, 5);
            f.put(1, 5);
            f.put(0, 4 + 3 + 3); // region counts, preflag, scalefac_scale, count1 table
        }
        for (int gr = 0; gr < 2; ++gr) {
            for (int p = 0; p < pairs - 1; ++p)
                f.put(1, 1);   // (0, 0)
            f.put(0b010, 3);   // (1, 0), positive
        }
        Bytes& bytes = f.bytes();
        bytes.resize(417, 0); // 144 * 128000 / 44100, no padding
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

Decoded decodeWav(const Bytes& b)
{
    Decoded d;
    float* p = ma_dr_wav_open_memory_and_read_pcm_frames_f32(b.data(), b.size(), &d.channels,
                                                             &d.rate, &d.frames, nullptr);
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
        for (int f = 0; f < kFrames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                mismatches += c.decoded.samples.get()[f * 2 + ch] != sampleAt(f, ch) / 32768.f;
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(DrLibs, FlacWithABadChecksumIsRejected)
{
    Bytes flac = makeFlac();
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
    EXPECT_EQ(d.frames, static_cast<ma_uint64>(kMp3Frames * 1152));

    // Past the decoder's start-up, the strongest of 1024 DFT bins is the line's.
    const int n = 1024, start = 2 * 1152;
    ASSERT_GE(d.frames, static_cast<ma_uint64>(start + n));
    const float* x = d.samples.get() + start;
    int peak = 0;
    double peakMagnitude = 0, energy = 0;
    for (int k = 1; k < n / 2; ++k) {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += double(x[i]) * std::polar(1.0, -2 * M_PI * k * i / n);
        if (std::abs(sum) > peakMagnitude) {
            peakMagnitude = std::abs(sum);
            peak = k;
        }
    }
    for (int i = 0; i < n; ++i)
        energy += double(x[i]) * x[i];
    const double expectedHz = (kMp3Line + 0.5) * 44100 / 1152;
    EXPECT_NEAR(peak * 44100.0 / n, expectedHz, 2 * 44100.0 / n);
    // global_gain 198 scales the line to 2^-3, a sine of that amplitude.
    EXPECT_NEAR(std::sqrt(energy / n), 0.125 / std::sqrt(2.0), 0.01);
}
