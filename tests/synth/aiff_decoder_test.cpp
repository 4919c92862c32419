/*
 * Checks AIFF and AIFC decoding, from single sample conversion up to complete images. The image
 * tests put COMM and SSND chunks into a form, run DecodeAiff on it, and compare samples and rate
 * or expect a failure. Sample values are mostly simple binary fractions such as 0x4000 for 0.5, so
 * results can be compared exactly and a wrong byte order shows at once. Malformed images differ
 * from valid ones in a chosen detail, which ties the failure to that detail. The last test works
 * on a mapped image of over 2 GiB and changes the process's address-space limit while it runs.
 */
#include "synth/aiff_decoder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "tests/support/allocation_guard.h"
#include "tests/support/audio_fixtures.h"
#include "tests/synth/decoder_checks.h"

namespace {

using testsupport::AppendBigEndian;
using testsupport::Bytes;
using testsupport::Chunk;
using testsupport::CommPayload;
using testsupport::Decoded;
using testsupport::ExtendedRate;
using testsupport::MakeForm;
using testsupport::MonoAiff16;
using testsupport::Samples16;
using testsupport::SsndPayload;

// 44100 written out by hand, so these tests do not depend on ExtendedRate. The exponent 0x400E
// less 16383 is 15, and the mantissa's leading 0xAC44 is 44100 itself, with its top bit worth
// 2^15.
const Bytes kRate44100{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// Binds DecodeAiff to the shared helper, so the tests below pass just an image.
Decoded Decode(const Bytes& image) { return testsupport::DecodeWith(DecodeAiff, image); }
void ExpectFailsUnchanged(const Bytes& image) { testsupport::ExpectFailsUnchanged(DecodeAiff, image); }

// Integers are scaled by 2^(bits - 1), so the most negative value gives exactly -1 and the largest
// stays just under 1. Patterns such as 0xFFFF for -1/32768 need sign extension, and 0x400001 ends
// in a set bit that a reader dropping the lowest byte would lose.
TEST(ReadAiffSample, ScalesEachEncodingAndWidth) {
  const struct {
    AiffEncoding encoding;
    uint16_t bits;
    Bytes bytes;
    double expected;
  } cases[] = {
      {kAiffLittleEndianInt, 16, {0x00, 0x40}, 0.5},
      {kAiffBigEndianInt, 16, {0x40, 0x00}, 0.5},
      {kAiffBigEndianInt, 16, {0xFF, 0xFF}, -1.0 / 32768},
      {kAiffBigEndianInt, 8, {0x80}, -1.0},
      {kAiffBigEndianInt, 8, {0x7F}, 127.0 / 128},
      {kAiffLittleEndianInt, 8, {0x80}, -1.0},  // signed in both byte orders
      {kAiffBigEndianInt, 24, {0x80, 0x00, 0x00}, -1.0},
      {kAiffBigEndianInt, 24, {0x40, 0x00, 0x01}, 0.5 + 1.0 / 8388608},
      {kAiffLittleEndianInt, 24, {0x01, 0x00, 0x40}, 0.5 + 1.0 / 8388608},
      {kAiffLittleEndianInt, 24, {0xFF, 0xFF, 0xFF}, -1.0 / 8388608},
      {kAiffBigEndianInt, 32, {0x80, 0x00, 0x00, 0x00}, -1.0},
      {kAiffBigEndianInt, 32, {0x00, 0x00, 0x00, 0x01}, 1.0 / 2147483648.0},
      {kAiffLittleEndianInt, 32, {0x00, 0x00, 0x00, 0xC0}, -0.5},
      {kAiffFloat32, 32, {0x3F, 0x00, 0x00, 0x00}, 0.5},
      {kAiffFloat32, 32, {0x3D, 0xCC, 0xCC, 0xCD}, static_cast<double>(0.1f)},
      {kAiffFloat64, 64, {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << int{c.encoding} << ", " << c.bits << " bits");
    // Exact comparison works because dividing by a power of two loses nothing here. The 0.1f case
    // expects the float widened to double, which differs from the double 0.1.
    EXPECT_EQ(ReadAiffSample(c.encoding, c.bits, c.bytes.data()), c.expected);
  }
}

TEST(DecodeAiff, ReadsTheExtendedRate) {
  // One step up in the exponent doubles the rate: 0x400E gives 44100 and 0x400F gives 88200 with
  // the same mantissa. For 32000 the mantissa starts with 0xFA00, which is 64000, and the exponent
  // 0x400D halves it. The accepted range includes both of its ends, 1 Hz and 10 MHz.
  const struct {
    Bytes rate;
    double expected;  // 0: the decode fails
  } cases[] = {
      {kRate44100, 44100.0},
      {{0x40, 0x0F, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 88200.0},
      {{0x40, 0x0D, 0xFA, 0, 0, 0, 0, 0, 0, 0}, 32000.0},
      {ExtendedRate(7.25), 7.25},
      {{0x7F, 0xFF, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0.0},  // infinity or NaN reads as 0
      {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0.0},  // negative
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},  // far below the smallest double
      // Finite in 80 bits, infinite in a double: a grain's span would not be.
      {{0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      // Finite doubles outside the usable rates, and the two limits.
      {ExtendedRate(1e300), 0.0},
      {ExtendedRate(1e-300), 0.0},
      {ExtendedRate(0.999), 0.0},
      {ExtendedRate(10.5e6), 0.0},
      {ExtendedRate(1.0), 1.0},
      {ExtendedRate(10e6), 10e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << c.expected);
    const Bytes image = MonoAiff16({0x4000}, c.rate);
    // Zero can mark failure because no case expects a successful decode with rate 0.
    if (c.expected == 0.0) {
      ExpectFailsUnchanged(image);
      continue;
    }
    const Decoded d = Decode(image);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rate, c.expected);
  }
}

// One sample per case; the width comes from bitsPerSample, never from the type.
TEST(DecodeAiff, MapsEveryCompressionTypeToItsEncoding) {
  // Each case encodes 0.5, so one expectation serves the whole table. Read in the wrong order,
  // 0x4000 becomes 0x0040, which is 64 / 32768 or about 0.002.
  const Bytes bigEndianHalf16{0x40, 0x00}, littleEndianHalf16{0x00, 0x40};
  const struct {
    const char* type;
    uint16_t bits;
    Bytes sample;
  } cases[] = {
      {"NONE", 16, bigEndianHalf16},
      {"twos", 16, bigEndianHalf16},
      {"in24", 16, bigEndianHalf16},
      {"in24", 24, {0x40, 0x00, 0x00}},
      {"in32", 32, {0x40, 0x00, 0x00, 0x00}},
      {"sowt", 16, littleEndianHalf16},
      {"SOWT", 16, littleEndianHalf16},
      {"23ni", 32, {0x00, 0x00, 0x00, 0x40}},
      {"42ni", 24, {0x00, 0x00, 0x40}},
      {"42ni", 16, littleEndianHalf16},
      {"fl32", 32, {0x3F, 0x00, 0x00, 0x00}},
      {"FL32", 32, {0x3F, 0x00, 0x00, 0x00}},
      {"fl64", 64, {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}},
      {"FL64", 64, {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ", " << c.bits << " bits");
    // The frame count 0 in COMM sets no limit, so the single frame is found from the size of the
    // sound data.
    const Decoded d = Decode(MakeForm(
        "AIFC", {Chunk("COMM", CommPayload(1, 0, c.bits, kRate44100, c.type)),
                 Chunk("SSND", SsndPayload(c.sample))}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.samples, std::vector<float>{0.5f});
  }
}

TEST(DecodeAiff, RejectsUnknownTypesAndWidthsThatDoNotFitTheEncoding) {
  // 64 bytes hold several frames at each width listed, so a failure cannot come from too little
  // data.
  const Bytes anySamples(64, 0x10);
  // "none" is refused although "NONE" is accepted above, so letter case matters for that type. The
  // float types must match their own width, and 64 bits are refused for integers.
  const struct {
    const char* form;
    const char* type;
    uint16_t bits;
  } cases[] = {
      {"AIFC", "alaw", 16}, {"AIFC", "ulaw", 16}, {"AIFC", "ima4", 16}, {"AIFC", "none", 16},
      {"AIFF", nullptr, 12}, {"AIFF", nullptr, 4},   {"AIFF", nullptr, 64}, {"AIFC", "fl32", 16},
      {"AIFC", "fl32", 64},  {"AIFC", "fl64", 32},   {"AIFC", "twos", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " " << (c.type ? c.type : "-") << " " << c.bits);
    ExpectFailsUnchanged(MakeForm(c.form, {Chunk("COMM", CommPayload(1, 0, c.bits, kRate44100, c.type)),
                                           Chunk("SSND", SsndPayload(anySamples))}));
  }
}

// The first COMM must settle the failure. If the later "NONE" could repair it, this image would
// decode to 0.5.
TEST(DecodeAiff, UnknownTypeFailsEvenWhenALaterCommWouldBeValid) {
  ExpectFailsUnchanged(MakeForm("AIFC", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100, "ulaw")),
                                         Chunk("COMM", CommPayload(1, 0, 16, kRate44100, "NONE")),
                                         Chunk("SSND", SsndPayload(Samples16({0x4000})))}));
}

// The type "sowt" means little-endian in an AIFC form. Obeyed here, it would turn the bytes 40 00
// into 64 / 32768 instead of 0.5.
TEST(DecodeAiff, AiffFilesAreBigEndianWhateverTheirCommSays) {
  const Decoded d = Decode(MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100, "sowt")),
                                             Chunk("SSND", SsndPayload({0x40, 0x00}))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, std::vector<float>{0.5f});
}

// The second COMM has the 18-byte form without a type. Falling back to big-endian at that point
// would read 00 40 as about 0.002.
TEST(DecodeAiff, EncodingStaysWhenALaterCommHasNoType) {
  const Decoded d = Decode(MakeForm("AIFC", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100, "sowt")),
                                             Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                             Chunk("SSND", SsndPayload({0x00, 0x40}))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, std::vector<float>{0.5f});
}

TEST(DecodeAiff, FrameCountOfCommLimitsTheFramesRead) {
  std::vector<int16_t> stereo;
  for (int f = 0; f < 1000; ++f) {
    // Each frame has its own value, with the right channel 8 above the left, so a shift by a frame
    // or a channel changes the mean. The largest value, 999 * 16 + 8 = 15992, fits 16 bits.
    stereo.push_back(static_cast<int16_t>(f * 16));
    stereo.push_back(static_cast<int16_t>(f * 16 + 8));
  }
  const struct {
    uint32_t commFrames;
    // A smaller count cuts the data off, 0 means no limit, and a count above the data is held to
    // the 1000 frames present.
    size_t expected;
  } cases[] = {{100, 100}, {0, 1000}, {1000, 1000}, {5000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commFrames);
    const Decoded d = Decode(MakeForm("AIFF", {Chunk("COMM", CommPayload(2, c.commFrames, 16, kRate44100)),
                                               Chunk("SSND", SsndPayload(Samples16(stereo)))}));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.samples.size(), c.expected);
    // Frame 99 exists in each case, since the shortest result has 100 frames. Its channels are
    // 1584 and 1592, so the mean is 1588.
    EXPECT_EQ(d.samples[99], (99 * 16 + 4) / 32768.0f);  // the mean of both channels
  }
}

TEST(DecodeAiff, MixesChannelsToTheirMeanAndIgnoresAPartialFrame) {
  // The frames mix to (0.5 - 0.5) / 2 = 0 and (0.5 + 0.25) / 2 = 0.375. The fifth value has no
  // partner and is dropped.
  Bytes samples = Samples16({0x4000, -0x4000, 0x4000, 0x2000, 0x7FFF});  // last frame partial
  const Decoded d = Decode(MakeForm("AIFF", {Chunk("COMM", CommPayload(2, 0, 16, kRate44100)),
                                             Chunk("SSND", SsndPayload(samples))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, (std::vector<float>{0.0f, 0.375f}));
}

// Without skipping the pad byte, the walk would read the next id as a zero byte followed by "FVE"
// and lose its place.
TEST(DecodeAiff, WalksChunksOverPadBytesAndUnknownChunks) {
  // "ANNO" of odd size: its pad byte must be skipped to find COMM.
  const Decoded d = Decode(MakeForm("AIFF", {Chunk("ANNO", {'a', 'b', 'c'}), Chunk("FVER", Bytes(4, 0)),
                                             Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                             Chunk("SSND", SsndPayload(Samples16({0x4000, 0x2000})))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(d.rate, 44100.0);
}

TEST(DecodeAiff, AChunkRunningPastTheEndStopsTheWalkAndKeepsWhatWasFound) {
  Bytes image = MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                  Chunk("SSND", SsndPayload(Samples16({0x4000})))});
  Bytes truncated = image;
  // Claims 0x1000 = 4096 payload bytes but brings 3. By then COMM and SSND have been read, so the
  // decode still succeeds.
  truncated.insert(truncated.end(), {'A', 'P', 'P', 'L', 0x00, 0x00, 0x10, 0x00, 1, 2, 3});
  const Decoded d = Decode(truncated);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, std::vector<float>{0.5f});

  // The SSND chunk itself claims more than the image holds: no sample data.
  Bytes shortSsnd = image;
  // The form header takes 12 bytes and COMM 8 + 18, so SSND starts at 38. Its size field ends 7
  // bytes later, at index 45.
  const size_t ssndSizeLowByte = 12 + (8 + 18) + 7;  // after the form header and COMM
  // The size goes from 10 to 12, two bytes past the end of the image.
  shortSsnd[ssndSizeLowByte] += 2;
  ExpectFailsUnchanged(shortSsnd);

  // A chunk size near 2^32 must not wrap the end check.
  Bytes huge = MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100))});
  // Adding the 8-byte chunk header to 0xFFFFFFF8 gives 0 in 32 bits, so an end check done in that
  // width would accept the chunk.
  huge.insert(huge.end(), {'S', 'S', 'N', 'D', 0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0});
  ExpectFailsUnchanged(huge);
}

TEST(DecodeAiff, SoundDataOffsetSkipsBytesAndMustFitTheChunk) {
  // Four filler bytes stand before the sample. If they were not skipped, they would be decoded as
  // two extra samples.
  const Decoded d = Decode(MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                             Chunk("SSND", SsndPayload(Samples16({0x4000}), 4))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, std::vector<float>{0.5f});

  Bytes badOffset = SsndPayload(Samples16({0x4000}));
  badOffset[3] = 3;  // offset 3 + 8 > size 10
  ExpectFailsUnchanged(MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                         Chunk("SSND", badOffset)}));

  // A later valid SSND replaces the earlier one; an invalid one does not.
  const Decoded later = Decode(MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, kRate44100)),
                                                 Chunk("SSND", SsndPayload(Samples16({0x4000}))),
                                                 Chunk("SSND", SsndPayload(Samples16({0x2000, 0x2000}))),
                                                 Chunk("SSND", badOffset)}));
  // The last chunk is the invalid one, so the result shows that it left the second chunk's two
  // samples in place.
  ASSERT_TRUE(later.ok);
  EXPECT_EQ(later.samples, (std::vector<float>{0.25f, 0.25f}));
}

TEST(DecodeAiff, FailsWithoutTheRequiredPieces) {
  const Bytes ssnd = Chunk("SSND", SsndPayload(Samples16({0x4000, 0x4000})));
  const Bytes comm = Chunk("COMM", CommPayload(1, 0, 16, kRate44100));
  Bytes shortComm = comm;
  // COMM is cut to 17 payload bytes, and its size field is lowered to match, so the chunk is too
  // short by its own account and does not merely run past its end.
  shortComm.resize(8 + 17);
  shortComm[7] = 17;
  const Bytes image = MakeForm("AIFF", {comm, ssnd});
  // Each case removes or spoils one piece, while the chunks around it stay usable. The stereo case
  // has 2 bytes of data where a frame needs 4.
  const struct {
    const char* name;
    Bytes image;
  } cases[] = {
      {"19 bytes", Bytes(image.begin(), image.begin() + 19)},
      {"no COMM", MakeForm("AIFF", {ssnd})},
      {"COMM under 18 bytes", MakeForm("AIFF", {shortComm, ssnd})},
      {"no SSND", MakeForm("AIFF", {comm})},
      {"SSND under 8 bytes", MakeForm("AIFF", {comm, Chunk("SSND", Bytes(7, 0))})},
      {"no channels", MakeForm("AIFF", {Chunk("COMM", CommPayload(0, 0, 16, kRate44100)), ssnd})},
      {"no bits", MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 0, kRate44100)), ssnd})},
      {"empty sample data", MakeForm("AIFF", {comm, Chunk("SSND", SsndPayload({}))})},
      {"less than one frame", MakeForm("AIFF", {Chunk("COMM", CommPayload(2, 0, 16, kRate44100)),
                                                Chunk("SSND", SsndPayload({0x40, 0x00}))})},
      // 65535 channels of 4 bytes in a 100-byte image: no frame at all.
      {"65535 channels", MakeForm("AIFF", {Chunk("COMM", CommPayload(65535, 0xFFFFFFFF, 32, kRate44100)),
                                           Chunk("SSND", SsndPayload(Bytes(40, 0x11)))})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFailsUnchanged(c.image);
  }
  std::vector<float> out;
  double rate = 0.0;
  // The length is not zero, so the null pointer itself has to be refused.
  EXPECT_FALSE(DecodeAiff(nullptr, 100, out, rate));
}

TEST(DecodeAiff, NonFiniteSamplesBecomeSilence) {
  Bytes fl32;
  // The finite last value shows that bad samples are replaced one by one and do not fail the whole
  // decode.
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), 0.25f})
    AppendBigEndian(fl32, std::bit_cast<uint32_t>(v), 4);
  const Decoded f = Decode(MakeForm("AIFC", {Chunk("COMM", CommPayload(1, 0, 32, kRate44100, "fl32")),
                                             Chunk("SSND", SsndPayload(fl32))}));
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.25f}));

  // A finite double beyond the float range, and a NaN in one of two channels.
  Bytes fl64;
  // Two stereo frames, each with one bad channel. The expected result is 0 for the whole frame,
  // not the 0.25 that the good channel alone would contribute.
  for (double v : {1e300, 0.5, std::numeric_limits<double>::quiet_NaN(), 0.5})
    AppendBigEndian(fl64, std::bit_cast<uint64_t>(v), 8);
  const Decoded d = Decode(MakeForm("AIFC", {Chunk("COMM", CommPayload(2, 0, 64, kRate44100, "fl64")),
                                             Chunk("SSND", SsndPayload(fl64))}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.samples, (std::vector<float>{0.0f, 0.0f}));
}

// An image of 2^31 one-byte frames: more than a slot can count. The image is
// reserved, never touched beyond its header, and the address space is capped
// so that a decoder trying to allocate the 8 GiB of floats fails at once
// instead of filling the machine; the guard sees that attempt.
TEST(DecodeAiff, MoreFramesThanASlotCanCountFailBeforeAllocating) {
  // One more than the largest signed 32-bit value, 2^31 - 1.
  const uint64_t frames = uint64_t{1} << 31;
  // The form is built with COMM alone and the SSND header is added by hand, because Chunk would
  // need the 2 GiB payload in memory.
  const Bytes header = MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 8, kRate44100))});
  Bytes ssndHeader{'S', 'S', 'N', 'D'};
  AppendBigEndian(ssndHeader, frames + 8, 4);
  // Eight zero bytes cover both the offset and the block size.
  AppendBigEndian(ssndHeader, 0, 8);
  const size_t size = header.size() + ssndHeader.size() + frames;

  // Anonymous pages read as zero and take memory when touched, so the huge image costs about one
  // page.
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* image = static_cast<uint8_t*>(mapped);
  std::memcpy(image, header.data(), header.size());
  std::memcpy(image + header.size(), ssndHeader.data(), ssndHeader.size());
  // FORM size: the whole image less 8.
  const uint64_t formSize = size - 8;
  // MakeForm stored a size that covers COMM alone; this overwrites it, big-endian, at bytes 4 to
  // 7.
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(formSize >> (24 - 8 * i));

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  // The first number in statm is the virtual size in pages. It is read after mmap, so the image is
  // already included and the cap below leaves 1 GiB of room on top of it.
  statm >> pages;
  // The hard limit is kept as it was, since an unprivileged process could not raise it again
  // afterwards.
  const rlimit capped{pages * 4096 + (uint64_t{1} << 30), previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);

  std::vector<float> out;
  double rate = 0.0;
  // Starts as true, so the false expected below must come from the decoder.
  bool ok = true;
  long allocations = 0;
  {
    testsupport::AllocationGuard guard;
    ok = DecodeAiff(image, size, out, rate);
    // Read before the guard's scope ends and ahead of the checks, whose own allocations must not
    // count.
    allocations = guard.Allocations();
  }
  // The old limit comes back before the expectations, so reporting and later tests run without the
  // cap.
  setrlimit(RLIMIT_AS, &previous);
  munmap(mapped, size);
  EXPECT_FALSE(ok);
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
