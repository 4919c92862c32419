// The synthesizer's state chunk read and written over plain chunks, without
// the plug-in class.
#include "synth/synth_state_chunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using plugkit::StateChunk;

constexpr int kParams = 55;
// A value takes eight bytes, the size of a double, so 55 values make 440 bytes.
constexpr int kParamBytes = kParams * 8;

// Chunk bytes put together field by field.
class Bytes {
 public:
  // Adds the bytes with no length in front, which suits tags, junk and lengths cut short.
  Bytes& Raw(std::string_view text) {
    bytes_.append(text);
    return *this;
  }
  // Adds the four bytes of the value in the machine's own byte order.
  Bytes& Int(std::int32_t value) {
    bytes_.append(reinterpret_cast<const char*>(&value), 4);
    return *this;
  }
  // The length comes from the view and not from a terminator, so a text with a NUL inside is
  // written whole.
  Bytes& Text(std::string_view text) { return Int(static_cast<std::int32_t>(text.size())).Raw(text); }
  Bytes& Fill(std::size_t count) {
    bytes_.append(count, 'x');
    return *this;
  }
  // Value i is the number i. A count below kParams builds a chunk whose values end too early.
  Bytes& Values(int count = kParams) {
    for (int i = 0; i < count; ++i) {
      const double value = i;
      bytes_.append(reinterpret_cast<const char*>(&value), 8);
    }
    return *this;
  }
  StateChunk Chunk() const {
    StateChunk chunk;
    chunk.AppendBytes(bytes_.data(), static_cast<int>(bytes_.size()));
    return chunk;
  }
  int Size() const { return static_cast<int>(bytes_.size()); }

 private:
  std::string bytes_;
};

// One chunk and what the reader must find in it. An absent page state is std::nullopt, which
// differs from a present but empty one; an absent sample path is just the empty string.
struct ReadCase {
  const char* name;
  Bytes bytes;
  int startPos;
  SynthStateKind kind;
  std::optional<std::string> pageState;
  std::string samplePath;
  // Where the first value starts, counted from the start of the chunk and not from startPos; -1
  // when the chunk is unreadable or retired.
  int paramsPos;
};

TEST(SynthStateChunkReadTest, FindsTheFieldsOfEveryKindOfChunk) {
  // One byte more than the longest page state that is kept, 0xFFFFF. For the path, 8191 bytes are
  // kept and 9000 are skipped.
  const std::string megabyte(0x100000, 'p');
  // The values start after the tag, two lengths and two texts: "both texts" gives 4 + 4 + 2 + 4 +
  // 8 = 22. A text that is cut at a NUL or skipped for its size still counts with its full stored
  // length, so "a\0b" reads as "a" but puts the values at 4 + 4 + 3 + 4 = 15. The lengths near
  // INT32_MAX would overflow a 32-bit position if they were simply added to it.
  const ReadCase cases[] = {
      {"empty", Bytes(), 0, SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"three bytes", Bytes().Raw("Kvb"), 0, SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"Kvb1", Bytes().Raw("Kvb1"), 0, SynthStateKind::kRetired, std::nullopt, "", -1},
      {"Kvb2 with more", Bytes().Raw("Kvb2").Values(), 0, SynthStateKind::kRetired, std::nullopt, "", -1},
      {"no texts", Bytes().Raw("Kvb3").Int(0).Int(0).Values(), 0, SynthStateKind::kCurrent, std::nullopt, "", 12},
      {"both texts", Bytes().Raw("Kvb3").Text("ab").Text("/a/b.wav").Values(), 0, SynthStateKind::kCurrent, "ab",
       "/a/b.wav", 22},
      {"a NUL in the page state", Bytes().Raw("Kvb3").Text(std::string("a\0b", 3)).Int(0).Values(), 0,
       SynthStateKind::kCurrent, "a", "", 15},
      {"a page state that starts with NUL", Bytes().Raw("Kvb3").Text(std::string("\0b", 2)).Int(0).Values(), 0,
       SynthStateKind::kCurrent, "", "", 14},
      {"negative lengths stand for no text", Bytes().Raw("Kvb3").Int(-5).Int(INT32_MIN).Values(), 0,
       SynthStateKind::kCurrent, std::nullopt, "", 12},
      {"an oversized page state is skipped", Bytes().Raw("Kvb3").Text(megabyte).Text("p").Values(), 0,
       SynthStateKind::kCurrent, std::nullopt, "p", 8 + 0x100000 + 5},
      {"an oversized path is skipped", Bytes().Raw("Kvb3").Int(0).Int(9000).Fill(9000).Values(), 0,
       SynthStateKind::kCurrent, std::nullopt, "", 12 + 9000},
      {"the longest texts", Bytes().Raw("Kvb3").Int(0xFFFFF).Fill(0xFFFFF).Int(8191).Fill(8191).Values(), 0,
       SynthStateKind::kCurrent, std::string(0xFFFFF, 'x'), std::string(8191, 'x'), 12 + 0xFFFFF + 8191},
      {"a page length beyond the chunk", Bytes().Raw("Kvb3").Int(INT32_MAX).Int(0).Values(), 0,
       SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"a path length beyond the chunk", Bytes().Raw("Kvb3").Int(0).Int(INT32_MAX - 3).Values(), 0,
       SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"a short page state", Bytes().Raw("Kvb3").Int(100).Fill(99), 0, SynthStateKind::kUnreadable, std::nullopt,
       "", -1},
      {"the page length cut", Bytes().Raw("Kvb3").Raw("\x01\x00"), 0, SynthStateKind::kUnreadable, std::nullopt,
       "", -1},
      {"the path length missing", Bytes().Raw("Kvb3").Int(0), 0, SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"a value missing", Bytes().Raw("Kvb3").Int(0).Int(0).Values(kParams - 1), 0, SynthStateKind::kUnreadable,
       std::nullopt, "", -1},
      {"bare values", Bytes().Values(), 0, SynthStateKind::kBareParams, std::nullopt, "", 0},
      {"from a later position", Bytes().Raw("junk!").Raw("Kvb3").Text("v").Int(0).Values(), 5,
       SynthStateKind::kCurrent, "v", "", 5 + 13},
      {"a negative position", Bytes().Values(), -1, SynthStateKind::kUnreadable, std::nullopt, "", -1},
      {"a position past the end", Bytes().Values(), kParamBytes + 1, SynthStateKind::kUnreadable, std::nullopt, "",
       -1},
  };
  // The checks don't stop at a failure, so one run reports every row that is wrong, by its name.
  for (const ReadCase& c : cases) {
    const StateChunk chunk = c.bytes.Chunk();
    const SynthStateContents contents = ReadSynthStateChunk(chunk, c.startPos, kParams);
    EXPECT_EQ(contents.kind, c.kind) << c.name;
    EXPECT_EQ(contents.pageState, c.pageState) << c.name;
    EXPECT_EQ(contents.samplePath, c.samplePath) << c.name;
    EXPECT_EQ(contents.paramsPos, c.paramsPos) << c.name;
  }
}

TEST(SynthStateChunkReadTest, AChunkThatEndsInsideTheValuesIsUnreadable) {
  // The list holds copies of the built chunks, so they outlive the temporaries that the chained
  // calls return references to.
  for (const Bytes& whole : {Bytes().Raw("Kvb3").Text("ab").Text("/p").Values(), Bytes().Values()}) {
    const StateChunk full = whole.Chunk();
    StateChunk shorter;
    // One byte less is enough: 456 becomes 455 with the tag and texts, 440 becomes 439 for bare
    // values.
    shorter.AppendBytes(full.Bytes(), full.Size() - 1);
    // The full chunk must be readable first, or the next check could pass for a reason other than
    // the lost byte.
    EXPECT_NE(ReadSynthStateChunk(full, 0, kParams).kind, SynthStateKind::kUnreadable);
    EXPECT_EQ(ReadSynthStateChunk(shorter, 0, kParams).kind, SynthStateKind::kUnreadable);
  }
}

TEST(SynthStateChunkWriteTest, WritesTheTagAndBothTextsWithTheirLengths) {
  StateChunk chunk;
  // Bytes already in the chunk must stay, with the header added after them.
  chunk.AppendBytes("before", 6);
  // The page state ends at its first NUL: of 11 bytes given, the four of "view" are written, with
  // 4 as their length.
  ASSERT_TRUE(WriteSynthStateHeader(chunk, std::string("view\0hidden", 11), "/a/b.wav"));
  // The size is given because the lengths contain NULs: 4 + 4 + 4 + 4 + 8 = 24. The lengths are
  // spelled with their low byte first.
  const std::string expected = "before" + std::string("Kvb3\x04\0\0\0view\x08\0\0\0/a/b.wav", 24);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.Bytes()), static_cast<std::size_t>(chunk.Size())),
            expected);

  StateChunk empty;
  // Empty texts still get their lengths, both zero. A page state written this way reads back as
  // std::nullopt, as the "no texts" row shows.
  ASSERT_TRUE(WriteSynthStateHeader(empty, "", ""));
  EXPECT_EQ(std::memcmp(empty.Bytes(), "Kvb3\0\0\0\0\0\0\0\0", 12), 0);
  EXPECT_EQ(empty.Size(), 12);
}

TEST(SynthStateChunkWriteTest, AChunkThatCannotGrowIsAFailedWrite) {
  // Storage that refuses every request, so the first append that needs memory fails. It never
  // hands out a block, so Free has nothing to do.
  class NoRoom final : public StateChunk::Storage {
   public:
    void* Reallocate(void*, std::size_t) override { return nullptr; }
    void Free(void*) override {}
  } noRoom;
  StateChunk chunk(noRoom);
  EXPECT_FALSE(WriteSynthStateHeader(chunk, "", ""));
}

TEST(SynthStateChunkWriteTest, WhatIsWrittenReadsBack) {
  StateChunk chunk;
  ASSERT_TRUE(WriteSynthStateHeader(chunk, "{\"tab\":2}", "/music/pad.aif"));
  // The header ends where the values begin, here at 4 + 4 + 9 + 4 + 14 = 35, and the reader must
  // report this position.
  const int paramsPos = chunk.Size();
  // The reader refuses a chunk with fewer than kParams values, so the header alone would not read
  // back.
  for (int i = 0; i < kParams; ++i) chunk.AppendValue(double{0.5});
  const SynthStateContents contents = ReadSynthStateChunk(chunk, 0, kParams);
  EXPECT_EQ(contents.kind, SynthStateKind::kCurrent);
  EXPECT_EQ(contents.pageState, "{\"tab\":2}");
  EXPECT_EQ(contents.samplePath, "/music/pad.aif");
  EXPECT_EQ(contents.paramsPos, paramsPos);
}

}  // namespace
