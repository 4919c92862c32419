/*
 * Tests the recognition of audio files by their first bytes and the decoding that follows from it.
 * A known signature commits the image to one decoder; an unknown one sends it through a chain that
 * tries WAV, FLAC and MP3 in that order. Images come from the shared fixtures and from local
 * builders for RIFX, Wave64 and RF64. Several tests exploit that the MP3 decoder finds frames
 * behind foreign bytes: they first assert that DecodeMp3 accepts the image, then use the result of
 * DecodeAudioFile to tell which decoder ran.
 */
#include "synth/audio_file_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "synth/aiff_decoder.h"
#include "tests/support/audio_fixtures.h"
#include "tests/synth/decoder_checks.h"

namespace {

using testsupport::AppendBigEndian;
using testsupport::AppendLittleEndian;
using testsupport::Bytes;
using testsupport::Decoded;

Bytes Concat(const Bytes& head, const Bytes& tail) {
  Bytes b = head;
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// The bytes of a literal, NULs included, without the terminating one.
template <size_t N>
Bytes Text(const char (&text)[N]) {
  return Bytes(text, text + N - 1);
}

// Left climbs from -32000 in steps of 100 and right falls from 1000 in steps of 10, so returning
// one channel in place of the mean is noticed. Left leaves the 16-bit range after 648 frames; the
// tests use at most 300.
std::vector<int16_t> StereoRamp(int frames) {
  std::vector<int16_t> interleaved;
  for (int f = 0; f < frames; ++f) {
    interleaved.push_back(static_cast<int16_t>(-32000 + f * 100));
    interleaved.push_back(static_cast<int16_t>(1000 - f * 10));
  }
  return interleaved;
}

// The mean of each frame, as the decoders must compute it.
std::vector<float> MeanOf(const std::vector<int16_t>& stereo) {
  std::vector<float> mono;
  // The mean is formed in double and rounded to float once. The first ramp frame, -32000 and 1000,
  // gives -15500 / 32768.
  for (size_t i = 0; i + 1 < stereo.size(); i += 2)
    mono.push_back(static_cast<float>((stereo[i] / 32768.0 + stereo[i + 1] / 32768.0) / 2));
  return mono;
}

// RIFX: WAV with big-endian fields; no signature of its own here, so only the
// fall-back chain can reach dr_wav with it.
Bytes MakeRifx16Mono(const std::vector<int16_t>& values, uint32_t rate) {
  Bytes b = Text("RIFX");
  // The same count as in a plain WAV: 36 header bytes after this field, then 2 bytes per sample.
  AppendBigEndian(b, 36 + values.size() * 2, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendBigEndian(b, 16, 4);
  AppendBigEndian(b, 1, 2);
  AppendBigEndian(b, 1, 2);
  AppendBigEndian(b, rate, 4);
  // Byte rate and block size follow from one channel of 2 bytes.
  AppendBigEndian(b, rate * 2, 4);
  AppendBigEndian(b, 2, 2);
  AppendBigEndian(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  AppendBigEndian(b, values.size() * 2, 4);
  for (int16_t v : values) AppendBigEndian(b, static_cast<uint16_t>(v), 2);
  return b;
}

// Sony Wave64, 16-bit mono: GUID chunk ids, 64-bit sizes that count the
// 24-byte chunk header, chunks aligned to 8 bytes.
Bytes MakeWave64Mono16(const std::vector<int16_t>& values, uint32_t rate) {
  const Bytes guidTail{0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  auto chunk = [&](const char* id, const Bytes& body) {
    // Four bytes of room for the id, which arrives as a pointer, while Text accepts just array
    // literals.
    Bytes c = Text("....");
    std::copy(id, id + 4, c.begin());
    c.insert(c.end(), guidTail.begin(), guidTail.end());
    // The size covers the 16-byte id, these 8 bytes and the body, but not the padding. Three
    // samples give 24 + 6 = 30.
    AppendLittleEndian(c, 24 + body.size(), 8);
    c.insert(c.end(), body.begin(), body.end());
    // Rounds up to a multiple of 8: 30 becomes 37 / 8 * 8 = 32, while the 40-byte fmt chunk stays
    // as it is.
    c.resize((c.size() + 7) / 8 * 8, 0);
    return c;
  };
  Bytes fmt;
  // Format tag 1 (PCM), then one channel.
  for (uint64_t field : {1u, 1u}) AppendLittleEndian(fmt, field, 2);
  AppendLittleEndian(fmt, rate, 4);
  AppendLittleEndian(fmt, rate * 2, 4);
  AppendLittleEndian(fmt, 2, 2);
  AppendLittleEndian(fmt, 16, 2);
  Bytes samples;
  for (int16_t v : values) AppendLittleEndian(samples, static_cast<uint16_t>(v), 2);
  // "wave" is a bare 16-byte id without a size, so it does not go through the chunk helper.
  const Bytes body = Concat(Concat(Concat(Text("wave"), guidTail), chunk("fmt ", fmt)), chunk("data", samples));
  Bytes b{0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  // The outer size also counts its own id and size field. With three samples the body is 16 + 40 +
  // 32 = 88 bytes and the size 112.
  AppendLittleEndian(b, 24 + body.size(), 8);
  return Concat(b, body);
}

Decoded Decode(const Bytes& image) { return testsupport::DecodeWith(DecodeAudioFile, image); }
void ExpectFailsUnchanged(const Bytes& image) { testsupport::ExpectFailsUnchanged(DecodeAudioFile, image); }

TEST(DetectAudioFileFormat, CommitsByTheFirstBytesInWavAiffFlacMp3Order) {
  const Bytes pad(12, 0);
  // The MP3 cases mark the edge of the sync pattern, eleven set bits: 0xFF 0xE0 has them and 0xFF
  // 0xDF lacks one. In "\48SVX" the escape ends before the 8, which is no octal digit, so the form
  // type is "8SVX".
  const struct {
    Bytes head;
    AudioFileFormat expected;
  } cases[] = {
      {Text("RIFF\1\2\3\4WAVE"), AudioFileFormat::kWav},
      {Text("RIFF\1\2\3\4AVI "), AudioFileFormat::kUnknown},
      {Text("RIFX\1\2\3\4WAVE"), AudioFileFormat::kUnknown},
      {Text("FORM\1\2\3\4AIFF"), AudioFileFormat::kAiff},
      {Text("FORM\1\2\3\4AIFC"), AudioFileFormat::kAiff},
      {Text("FORM\1\2\3\4AIFX"), AudioFileFormat::kUnknown},
      {Text("FORM\1\2\3\48SVX"), AudioFileFormat::kUnknown},
      {Text("fLaC"), AudioFileFormat::kFlac},
      {Text("flac"), AudioFileFormat::kUnknown},
      {Text("ID3\4"), AudioFileFormat::kMp3},
      {{0xFF, 0xFB}, AudioFileFormat::kMp3},
      {{0xFF, 0xE0}, AudioFileFormat::kMp3},
      {{0xFF, 0xDF}, AudioFileFormat::kUnknown},
      {{0xFE, 0xFB}, AudioFileFormat::kUnknown},
      {Text("OggS"), AudioFileFormat::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.head.begin(), c.head.end()));
    Bytes image = Concat(c.head, pad);
    // Brings each image to exactly 16 bytes, by cutting or by adding zeros. The same bytes passed
    // with length 15 must then count as unknown.
    image.resize(16);
    EXPECT_EQ(DetectAudioFileFormat(image.data(), image.size()), c.expected);
    EXPECT_EQ(DetectAudioFileFormat(image.data(), 15), AudioFileFormat::kUnknown);
  }
}

TEST(DecodeAudioFile, FailsForShortOrUnknownImages) {
  const Bytes wav = testsupport::MakeWav16(StereoRamp(50), 2, 44100);
  ExpectFailsUnchanged(Bytes(wav.begin(), wav.begin() + 15));
  // Exactly 16 bytes, so the image passes the length check and really reaches the chain.
  ExpectFailsUnchanged(Text("0123456789abcdef"));  // tried as WAV, FLAC and MP3
  ExpectFailsUnchanged(Bytes(4096, 0));
  std::vector<float> out;
  double rate = 0.0;
  EXPECT_FALSE(DecodeAudioFile(nullptr, 1000, out, rate));
}

TEST(DecodeAudioFile, LosslessFormatsGiveTheMeanOfTheChannelsAtTheFileRate) {
  const std::vector<int16_t> stereo = StereoRamp(300);
  const struct {
    const char* name;
    Bytes image;
    double rate;
  } cases[] = {
      {"wav", testsupport::MakeWav16(stereo, 2, 22050), 22050.0},
      {"flac", testsupport::MakeFlac16(stereo, 2, 48000), 48000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.image);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rate, c.rate);
    // Exact equality holds because the sum of two 16-bit samples needs at most 17 bits, and a
    // float keeps 24.
    EXPECT_EQ(d.samples, MeanOf(stereo));
  }
}

TEST(DecodeAudioFile, OppositeChannelsCancelAndEqualOnesKeepFullScale) {
  // In the second and third cases the sum reaches 2 and -2 before halving, so clipping ahead of
  // the division would show as half the level.
  const struct {
    float left, right, expected;
  } cases[] = {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}, {0.5f, 0.0f, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
    std::vector<float> stereo;
    for (int f = 0; f < 200; ++f) stereo.insert(stereo.end(), {c.left, c.right});
    const Decoded d = Decode(testsupport::MakeWavFloat(stereo, 2, 44100));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.samples, std::vector<float>(200, c.expected));
  }
}

TEST(DecodeAudioFile, NonFiniteSamplesBecomeSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Four stereo frames: the first three hold a NaN or an infinity and become 0, and the last gives
  // (0.25 + 0.75) / 2 = 0.5. In the third, both channels are infinite with opposite signs, so
  // their sum is NaN.
  const Decoded d = Decode(testsupport::MakeWavFloat({nan, 0.5f, inf, 0.5f, -inf, inf, 0.25f, 0.75f}, 2, 44100));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));
}

TEST(DecodeAudioFile, FlacFailingItsChecksumFails) {
  Bytes flac = testsupport::MakeFlac16(StereoRamp(200), 2, 44100);
  // The last two bytes are the CRC-16, so this position lies in the sample data before it. The
  // headers and their CRC-8 stay valid, which leaves the CRC-16 to reveal the change.
  flac[flac.size() - 10] ^= 0x01;  // a sample bit of the second channel
  ExpectFailsUnchanged(flac);
}

TEST(DecodeAudioFile, Mp3WithoutTagDecodesToMono) {
  const Bytes mp3 = testsupport::MakeMp3Tone();
  // Makes sure the image takes the committed MP3 path and not the fall-back chain.
  ASSERT_EQ(DetectAudioFileFormat(mp3.data(), mp3.size()), AudioFileFormat::kMp3);
  const Decoded d = Decode(mp3);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.rate, 44100.0);
  EXPECT_EQ(d.samples.size(), static_cast<size_t>(testsupport::kMp3TonePcmFrames));
  double peak = 0.0;
  for (float s : d.samples) peak = std::max(peak, std::fabs(double{s}));
  // 0.125 is the 2^-3 that MakeMp3Tone sets through its gain field.
  EXPECT_NEAR(peak, 0.125, 0.02);
}

// An MP3 behind a foreign head still decodes with dr_mp3, which scans for
// frame sync. So its result shows which decoders the dispatch tried.
TEST(DecodeAudioFile, ASignatureCommitsTheImageToOneDecoder) {
  const Bytes mp3 = testsupport::MakeMp3Tone();
  const Bytes behindWave = Concat(Text("RIFF\0\0\0\0WAVE"), mp3);
  std::vector<float> out;
  double rate = 0.0;
  // Without this the failure expected next would prove nothing, since the MP3 decoder might have
  // refused the image too.
  ASSERT_TRUE(DecodeMp3(behindWave.data(), behindWave.size(), out, rate));
  ExpectFailsUnchanged(behindWave);

  // A valid AIFF body under "FORM" without "AIFF"/"AIFC" is not given to
  // DecodeAiff, and the fall-back chain has no AIFF reader.
  Bytes aifx = testsupport::MonoAiff16({0x4000, 0x2000}, testsupport::ExtendedRate(32000));
  ASSERT_TRUE(DecodeAiff(aifx.data(), aifx.size(), out, rate));
  // Index 11 is the last letter of the form type, which fills bytes 8 to 11. Putting the 'F' back
  // below shows that this byte alone decided the outcome.
  aifx[11] = 'X';
  ExpectFailsUnchanged(aifx);
  aifx[11] = 'F';
  const Decoded aiff = Decode(aifx);
  ASSERT_TRUE(aiff.ok);
  EXPECT_EQ(aiff.samples, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(aiff.rate, 32000.0);
}

TEST(DecodeAudioFile, UnknownImagesFallBackToWavFlacAndMp3) {
  const std::vector<int16_t> stereo = StereoRamp(100);
  const Bytes mp3 = testsupport::MakeMp3Tone();
  const struct {
    const char* name;
    Bytes image;
    size_t frames;
    double rate;
  } cases[] = {
      {"RIFX", MakeRifx16Mono({0x4000, 0x2000, 0x1000}, 8000), 3, 8000.0},
      {"Wave64", MakeWave64Mono16({0x4000, 0x2000, 0x1000}, 11025), 3, 11025.0},
      {"Ogg FLAC", testsupport::MakeOggFlac16(stereo, 2, 48000), 100, 48000.0},
      {"RIFF without WAVE, then MP3", Concat(Text("RIFF\0\0\0\0AVI "), mp3), testsupport::kMp3TonePcmFrames,
       44100.0},
      {"junk, then MP3", Concat(Bytes(20, 0x55), mp3), testsupport::kMp3TonePcmFrames, 44100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Confirms that no signature matches, so a successful decode must come from the chain.
    ASSERT_EQ(DetectAudioFileFormat(c.image.data(), c.image.size()), AudioFileFormat::kUnknown);
    const Decoded d = Decode(c.image);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.samples.size(), c.frames);
    EXPECT_EQ(d.rate, c.rate);
  }
}

// Images that dr_mp3 also decodes (it scans for frame sync): the chain's
// result must be the earlier decoder's.
TEST(DecodeAudioFile, FallBackTriesWavAndFlacBeforeMp3) {
  const Bytes mp3 = testsupport::MakeMp3Tone();
  // Packs the MP3 bytes as big-endian samples, the order in which MakeRifx16Mono writes them, so
  // the MP3 appears unchanged inside the data chunk.
  std::vector<int16_t> mp3AsSamples;
  for (size_t i = 0; i + 1 < mp3.size(); i += 2)
    mp3AsSamples.push_back(static_cast<int16_t>(mp3[i] << 8 | mp3[i + 1]));
  const struct {
    const char* name;
    Bytes image;
    size_t frames;
    double rate;
  } cases[] = {
      {"RIFX whose data is an MP3", MakeRifx16Mono(mp3AsSamples, 8000), mp3AsSamples.size(), 8000.0},
      {"Ogg FLAC, then an MP3", Concat(testsupport::MakeOggFlac16(StereoRamp(100), 2, 48000), mp3), 100,
       48000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> out;
    double rate = 0.0;
    ASSERT_TRUE(DecodeMp3(c.image.data(), c.image.size(), out, rate));
    const Decoded d = Decode(c.image);
    ASSERT_TRUE(d.ok);
    // The counts tell the decoders apart: 12 MP3 frames of 417 bytes are 2502 samples to the WAV
    // reader, but 13824 to the MP3 decoder.
    EXPECT_EQ(d.samples.size(), c.frames);
    EXPECT_EQ(d.rate, c.rate);
  }
}

// RF64, 8-bit mono: the frame count comes from the ds64 chunk, not from the
// data the image holds.
Bytes MakeRf64(uint64_t claimedFrames, size_t frames) {
  Bytes b = Text("RF64\xFF\xFF\xFF\xFFWAVEds64");
  // Three 64-bit fields and the 32-bit table length make 28 bytes.
  AppendLittleEndian(b, 28, 4);
  // After this size come "WAVE" with 4 bytes, ds64 with 36, fmt with 24 and the data header with
  // 8, 72 in all, then the samples.
  AppendLittleEndian(b, 36 + 36 + frames, 8);  // RIFF size
  AppendLittleEndian(b, frames, 8);            // data size
  AppendLittleEndian(b, claimedFrames, 8);     // sample count
  AppendLittleEndian(b, 0, 4);
  const Bytes fmt = Text("fmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0");
  b.insert(b.end(), fmt.begin(), fmt.end());  // PCM, mono, 8000 Hz, 8 bits
  // The 32-bit size is filled with ones, as in the RIFF header, which sends the reader to ds64 for
  // the real one.
  b.insert(b.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  b.insert(b.end(), frames, 0xC0);
  return b;
}

// dr_wav sizes its buffer from such a count before reading: a count the image
// cannot hold fails before that allocation (the fuzz smoke run, under its
// allocation limit, holds the same images among its seeds).
TEST(DecodeAudioFile, WavFrameCountsBeyondTheImageFail) {
  // An honest count decodes, so the header is well formed and the failures below come from the
  // claimed count.
  const Decoded honest = Decode(MakeRf64(64, 64));
  ASSERT_TRUE(honest.ok);
  EXPECT_EQ(honest.samples.size(), 64u);
  EXPECT_EQ(honest.rate, 8000.0);
  // As floats, 2^28 frames would take 1 GiB. 2^33 becomes 0 if cut to 32 bits, and 2^62 - 1 frames
  // of 4 bytes stay just below 2^64.
  for (uint64_t claimed : {uint64_t{1} << 28, uint64_t{1} << 33, ~uint64_t{0} / 4}) {
    SCOPED_TRACE(claimed);
    ExpectFailsUnchanged(MakeRf64(claimed, 64));
  }
}

TEST(DecodeAudioFile, RejectsAFileRateThatIsNotAboveZero) {
  Bytes wav = testsupport::MakeWav16(StereoRamp(20), 2, 44100);
  // The sample rate fills bytes 24 to 27, after the 12-byte RIFF header, the 8-byte fmt header,
  // the format tag and the channel count.
  for (int i = 24; i < 28; ++i) wav[i] = 0;
  ExpectFailsUnchanged(wav);
}

}  // namespace
