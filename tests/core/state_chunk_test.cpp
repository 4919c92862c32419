/*
 * Tests a growable byte buffer for saved state, along with the rule that picks its capacity.
 * Values and length-prefixed texts are appended at the end, and reads take a position and return
 * the one after the data, so calls can be chained. Appends either go in whole or leave the chunk
 * unchanged. A storage object passed to the constructor supplies the memory, which lets one test
 * make growth fail.
 */
#include "core/state_chunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/buffer_growth.h"

namespace plugkit {
namespace {

// Input and expected result of one GrownCapacity call. The capacity exceeds what is needed, so
// that small appends don't each reallocate.
struct Growth {
  std::int64_t needed;
  std::int64_t granularity;
  std::int64_t capacity;
};

class GrowthRule : public testing::TestWithParam<Growth> {};

TEST_P(GrowthRule, GivesTheCapacityOfTheConvention) {
  const Growth g = GetParam();
  EXPECT_EQ(GrownCapacity(g.needed, g.granularity), g.capacity) << "needed " << g.needed;
}

// For 20000, half is 10000, cut to two pages or 8192; the sum 28192 holds six whole pages, and
// 24576 - 96 = 24480. For 20971520 the increment is 4194304, giving 25165824 - 96 = 25165728. For
// strings, 100 + 128 = 228 and 1000 + 500 = 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrowthRule,
    testing::Values(
        // Pages: whole 4096-byte pages less 96, at least one page more.
        Growth{1, 4096, 4000}, Growth{440, 4096, 4000}, Growth{4000, 4096, 8096}, Growth{4001, 4096, 8096},
        Growth{8097, 4096, 12192},
        // Half the size, cut to whole pages, once it exceeds a page.
        Growth{20000, 4096, 24480},
        // The increment stops at 4 MiB.
        Growth{20971520, 4096, 25165728},
        // Strings: the size plus the larger of 128 and half the size.
        Growth{100, 128, 228}, Growth{1000, 128, 1500}));

// Storage that refuses every allocation after a number of them.
class RationedStorage final : public StateChunk::Storage {
 public:
  explicit RationedStorage(int allowed) : allowed_(allowed) {}
  void* Reallocate(void* block, std::size_t bytes) override {
    // Refuses before realloc is called, so the old block stays valid and still belongs to the
    // chunk, as with a real failed realloc.
    if (allowed_ == 0) return nullptr;
    --allowed_;
    return std::realloc(block, bytes);
  }
  void Free(void* block) override { std::free(block); }

 private:
  int allowed_;
};

// Copies the contents, so a snapshot stays comparable after the chunk changes. An empty chunk has
// a null pointer and gives an empty vector.
std::vector<std::uint8_t> BytesOf(const StateChunk& chunk) {
  return chunk.Bytes() ? std::vector<std::uint8_t>(chunk.Bytes(), chunk.Bytes() + chunk.Size())
                       : std::vector<std::uint8_t>{};
}

TEST(StateChunk, StartsEmptyWithoutBytes) {
  StateChunk chunk;
  EXPECT_EQ(chunk.Size(), 0);
  EXPECT_EQ(chunk.Bytes(), nullptr);
  EXPECT_EQ(chunk.Capacity(), 0u);
}

TEST(StateChunk, StoresNumbersAndTextsLittleEndianWithoutPadding) {
  StateChunk chunk;
  ASSERT_TRUE(chunk.AppendValue(std::int32_t{0x01020304}));
  ASSERT_TRUE(chunk.AppendValue(1.0));
  ASSERT_TRUE(chunk.AppendText("abc"));
  ASSERT_TRUE(chunk.AppendText(""));
  // Returns the new total size: 4 + 8 + (4 + 3) + 4 + 1 = 24. Texts carry a four-byte length and
  // no terminator.
  EXPECT_EQ(chunk.AppendBytes("\x7f", 1), 24);

  const std::vector<std::uint8_t> expected{0x04, 0x03, 0x02, 0x01,                          // int32
                                           0, 0, 0, 0, 0, 0, 0xf0, 0x3f,                    // 1.0
                                           3, 0, 0, 0, 'a', 'b', 'c',                       // "abc"
                                           0, 0, 0, 0,                                      // ""
                                           0x7f};
  EXPECT_EQ(BytesOf(chunk), expected);
}

TEST(StateChunk, GrowsByThePageRule) {
  StateChunk chunk;
  ASSERT_TRUE(chunk.AppendValue(0.5));
  EXPECT_EQ(chunk.Capacity(), 4000u);
  // 8 + 3992 fills the 4000 bytes exactly, which must not grow the block; the single byte after it
  // must.
  const std::string filler(3992, 'x');
  ASSERT_EQ(chunk.AppendBytes(filler.data(), static_cast<int>(filler.size())), 4000);
  EXPECT_EQ(chunk.Capacity(), 4000u);
  ASSERT_EQ(chunk.AppendBytes("y", 1), 4001);
  EXPECT_EQ(chunk.Capacity(), 8096u);
}

TEST(StateChunk, ReadsBackWhatWasAppended) {
  StateChunk chunk;
  chunk.AppendValue(std::int32_t{-7});
  chunk.AppendValue(2.25);
  std::int32_t i = 0;
  double d = 0.0;
  EXPECT_EQ(chunk.ReadValue(i, 0), 4);
  EXPECT_EQ(chunk.ReadValue(d, 4), 12);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(d, 2.25);
  char raw[4] = {};
  EXPECT_EQ(chunk.ReadBytes(raw, 4, 0), 4);
  // Reading zero bytes right at the end is valid and returns the same position.
  EXPECT_EQ(chunk.ReadBytes(raw, 0, 12), 12);
}

struct BadRead {
  const char* what;
  int pos;
  int n;  // bytes for ReadBytes
};

void PrintTo(const BadRead& c, std::ostream* os) { *os << c.what; }

class StateChunkBadRead : public testing::TestWithParam<BadRead> {};

TEST_P(StateChunkBadRead, FailsWithoutTouchingTheOutput) {
  const BadRead c = GetParam();
  StateChunk chunk;
  chunk.AppendValue(1.5);
  chunk.AppendValue(2.5);  // 16 bytes

  double d = 42.0;
  // Only the 8-byte cases can also be put as reading a double; the other lengths concern ReadBytes
  // alone.
  if (c.n == 8) {
    EXPECT_EQ(chunk.ReadValue(d, c.pos), -1) << c.what;
  }
  char raw[16];
  std::fill(std::begin(raw), std::end(raw), 'k');
  EXPECT_EQ(chunk.ReadBytes(raw, c.n, c.pos), -1) << c.what;
  EXPECT_EQ(d, 42.0);
  EXPECT_EQ(raw[0], 'k');
}

// The chunk holds 16 bytes, so 8 bytes from position 9 would end at 17, one too far.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateChunkBadRead,
    testing::Values(BadRead{"negative position", -1, 8}, BadRead{"one byte short", 9, 8},
                    BadRead{"at the end", 16, 8}, BadRead{"beyond the end", 17, 8},
                    // pos + n would overflow a 32-bit sum and look small.
                    BadRead{"position near INT_MAX", INT_MAX - 3, 8}, BadRead{"length near INT_MAX", 8, INT_MAX},
                    BadRead{"negative length", 0, -1}, BadRead{"most negative position", INT_MIN, 8}));

TEST(StateChunk, FailedGrowthLeavesTheChunkAsItWas) {
  // Allows the first block only, so the chunk can fill 4000 bytes but not grow past them.
  RationedStorage storage(1);
  StateChunk chunk(storage);
  const std::string filler(3998, 'x');
  ASSERT_EQ(chunk.AppendBytes(filler.data(), static_cast<int>(filler.size())), 3998);
  ASSERT_EQ(chunk.Capacity(), 4000u);
  const std::vector<std::uint8_t> before = BytesOf(chunk);

  // Each needs a second block, which the storage refuses.
  EXPECT_FALSE(chunk.AppendValue(1.0));
  EXPECT_FALSE(chunk.AppendText("abc"));  // not even its length word goes in
  // A refused append returns the unchanged size, not a negative code, so a caller has to compare
  // sizes to notice it. Here 3998 + 3 would be 4001.
  EXPECT_EQ(chunk.AppendBytes("abc", 3), 3998);

  EXPECT_EQ(chunk.Size(), 3998);
  EXPECT_EQ(chunk.Capacity(), 4000u);
  EXPECT_EQ(BytesOf(chunk), before);
  // What still fits goes in.
  EXPECT_TRUE(chunk.AppendValue(std::int16_t{1}));
  EXPECT_EQ(chunk.Size(), 4000);
}

TEST(StateChunk, RefusesMalformedAppends) {
  StateChunk chunk;
  // The 0 returned is the size of the still empty chunk. The capacity check below shows that none
  // of these calls allocated.
  EXPECT_EQ(chunk.AppendBytes("abc", -1), 0);
  EXPECT_EQ(chunk.AppendBytes(nullptr, 3), 0);
  EXPECT_EQ(chunk.AppendBytes(nullptr, 0), 0);
  EXPECT_EQ(chunk.Capacity(), 0u);
}

TEST(StateChunk, AppendsItsOwnBytesEvenWhenThatMovesThem) {
  StateChunk chunk;
  const std::string filler(3000, 'q');
  chunk.AppendBytes(filler.data(), 3000);
  // The first 3000 bytes sit in a block of 4000, so 6000 forces a reallocation while the source
  // pointer refers to the old block. The chunk has to find its own bytes again after the move.
  ASSERT_EQ(chunk.AppendBytes(chunk.Bytes(), chunk.Size()), 6000);
  EXPECT_EQ(BytesOf(chunk), std::vector<std::uint8_t>(6000, 'q'));
}

TEST(StateChunk, MoveTakesTheBytes) {
  StateChunk source;
  source.AppendText("state");
  StateChunk target(std::move(source));
  // Four bytes of length plus five of text.
  EXPECT_EQ(target.Size(), 9);
  EXPECT_EQ(source.Size(), 0);
  EXPECT_EQ(source.Bytes(), nullptr);

  StateChunk other;
  other.AppendValue(3.0);
  // The target already holds 8 bytes of its own, which are replaced and not appended to.
  other = std::move(target);
  EXPECT_EQ(other.Size(), 9);
  // Skips the length word and passes the length 5, because the stored text has no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.Bytes()) + 4, 5), "state");
}

}  // namespace
}  // namespace plugkit
