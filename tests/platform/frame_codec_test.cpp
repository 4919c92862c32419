/*
 * Checks the byte format that AppendFrame writes and FrameDecoder reads: a header of 8 bytes, then
 * the payload. Bytes go in through Feed in pieces of whatever length, and Next is called until it
 * stops giving frames; the decoder keeps an unfinished frame between feeds, which MidFrame
 * reveals. The round trips compare the decoded frames with the list that was encoded. A header
 * announcing too large a payload ends the stream for that decoder.
 */
#include "platform/remote/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct Sent {
  std::uint32_t kind;
  std::string payload;
};

// The samples cover an empty payload, the largest kind and a NUL inside a payload. The size 300 is
// 0x012C and needs a second size byte, so a wrong byte order would show. Encoded, the stream is 4
// x 8 + 5 + 0 + 300 + 10 = 347 bytes.
const std::vector<Sent> kStream = {
    {1, "hello"},
    {7, ""},
    {0xFFFFFFFFu, std::string(300, 'x')},
    {29, std::string("nul\0inside", 10)},
};

std::string Encoded(const std::vector<Sent>& frames) {
  std::string bytes;
  for (const Sent& frame : frames) EXPECT_TRUE(AppendFrame(bytes, frame.kind, frame.payload));
  return bytes;
}

// Stops at the first result other than kFrame, so running out of bytes and an oversized header
// look the same here. A test that cares about the difference calls Next itself.
std::vector<Sent> DecodeAll(FrameDecoder& decoder) {
  std::vector<Sent> frames;
  Frame frame;
  while (decoder.Next(frame) == FrameDecoder::Result::kFrame) frames.push_back({frame.kind, frame.payload});
  return frames;
}

void ExpectSameFrames(const std::vector<Sent>& got, const std::vector<Sent>& expected) {
  // A failed ASSERT leaves this helper, which keeps the loop from indexing past the shorter list.
  // The calling test goes on.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << "frame " << i;
    EXPECT_EQ(got[i].payload, expected[i].payload) << "frame " << i;
  }
}

TEST(FrameCodecTest, HeaderIsSizeThenKindLittleEndian) {
  std::string bytes;
  ASSERT_TRUE(AppendFrame(bytes, 0x01020304, "ab"));
  // The literal is split before "ab" because a and b are hex digits and would otherwise be read as
  // part of the \x01 escape.
  EXPECT_EQ(bytes, std::string("\x02\x00\x00\x00\x04\x03\x02\x01" "ab", 10));
}

// Pieces of every size, as reads that return less than asked would give.
class FrameDecoderPieceTest : public testing::TestWithParam<std::size_t> {};

TEST_P(FrameDecoderPieceTest, GivesTheSameFramesWhateverThePieces) {
  const std::string bytes = Encoded(kStream);
  FrameDecoder decoder;
  std::vector<Sent> got;
  for (std::size_t at = 0; at < bytes.size(); at += GetParam()) {
    // The last piece is cut to what is left: with pieces of 13, 26 of them cover 338 of the 347
    // bytes and the last holds 9.
    decoder.Feed(bytes.data() + at, std::min(GetParam(), bytes.size() - at));
    for (Sent& frame : DecodeAll(decoder)) got.push_back(std::move(frame));
  }
  ExpectSameFrames(got, kStream);
  EXPECT_FALSE(decoder.MidFrame());
}

// 7, 8 and 9 lie around the header length, so a piece ends just before, at and just after a
// header. 4096 is more than the whole stream and feeds it at once.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameDecoderPieceTest, testing::Values(1, 2, 3, 7, 8, 9, 13, 64, 4096));

TEST(FrameDecoderTest, AFrameSplitAtEveryByteComesOutWhole) {
  const std::string bytes = Encoded(kStream);
  // Both ends are included, so the first and last rounds also feed zero bytes, which must change
  // nothing.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    FrameDecoder decoder;
    decoder.Feed(bytes.data(), split);
    std::vector<Sent> got = DecodeAll(decoder);
    decoder.Feed(bytes.data() + split, bytes.size() - split);
    for (Sent& frame : DecodeAll(decoder)) got.push_back(std::move(frame));
    ExpectSameFrames(got, kStream);
  }
}

TEST(FrameDecoderTest, ATruncatedFrameWaitsAndShowsItIsMidFrame) {
  const std::string bytes = Encoded({{5, "payload"}});
  // The frame has 8 + 7 = 15 bytes, so the cuts run from 1 to 14 and part of a header already
  // counts as mid-frame. No bytes at all does not, as the empty decoder shows.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    FrameDecoder decoder;
    decoder.Feed(bytes.data(), cut);
    Frame frame;
    EXPECT_EQ(decoder.Next(frame), FrameDecoder::Result::kNeedMore) << "cut at " << cut;
    EXPECT_TRUE(decoder.MidFrame()) << "cut at " << cut;
  }
  FrameDecoder empty;
  EXPECT_FALSE(empty.MidFrame());
}

struct OversizedCase {
  std::uint32_t announced;
  FrameDecoder::Result expected;
};

class FrameDecoderLimitTest : public testing::TestWithParam<OversizedCase> {};

TEST_P(FrameDecoderLimitTest, AHeaderOverTheLimitStopsTheStreamForGood) {
  std::string header(kFrameHeaderBytes, '\0');
  // Writes the announced size lowest byte first: for i = 1 the shift is 8, which picks bits 8 to
  // 15.
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((GetParam().announced >> (8 * i)) & 0xFF);
  FrameDecoder decoder;
  decoder.Feed(header.data(), header.size());
  Frame frame;
  EXPECT_EQ(decoder.Next(frame), GetParam().expected);
  // Nothing that follows is read as a frame.
  const std::string next = Encoded({{1, "x"}});
  // Under the allowed size these 9 bytes are taken as part of the awaited payload, so more is
  // still needed. After an oversized header they must not restart decoding.
  decoder.Feed(next.data(), next.size());
  EXPECT_EQ(decoder.Next(frame), GetParam().expected);
}

// The limit itself is accepted and one more is refused. For 0xFFFFFFFF, adding the 8 header bytes
// in 32 bits would wrap round to 7, so a check made on such a sum would miss it.
INSTANTIATE_TEST_SUITE_P(Limits, FrameDecoderLimitTest,
                         testing::Values(OversizedCase{kMaxFramePayloadBytes, FrameDecoder::Result::kNeedMore},
                                         OversizedCase{kMaxFramePayloadBytes + 1, FrameDecoder::Result::kOversized},
                                         OversizedCase{0xFFFFFFFFu, FrameDecoder::Result::kOversized}));

TEST(FrameDecoderTest, AnyKindComesOutForTheReaderToJudge) {
  FrameDecoder decoder;
  const std::string bytes = Encoded({{0, ""}, {12345, "?"}});
  decoder.Feed(bytes.data(), bytes.size());
  ExpectSameFrames(DecodeAll(decoder), {{0, ""}, {12345, "?"}});
}

}  // namespace
}  // namespace platform
