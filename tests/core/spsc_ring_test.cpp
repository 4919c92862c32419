/*
 * Tests a fixed-size ring buffer between one producer and one consumer thread. The single-threaded
 * tests cover capacity, order, wrap-around, in-place building of SysEx copies and freedom from
 * allocation. The threaded tests push stamped elements from a second thread while the test thread
 * pops, then look for torn, lost or reordered ones. Push and Pop report a full or empty ring
 * through their result and do not wait, so the loops here do the retrying.
 */
#include "core/spsc_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/midi_records.h"
#include "tests/support/allocation_guard.h"

namespace plugkit {
namespace {

// The slot count given to the constructor and how many elements fit. One slot stays free, and
// counts of zero or less give a ring that holds nothing.
struct Capacity {
  int slots;
  int holds;
};

class SpscRingCapacity : public testing::TestWithParam<Capacity> {};

TEST_P(SpscRingCapacity, HoldsOneLessThanItsSlotsAndGivesThemBackInOrder) {
  const Capacity c = GetParam();
  SpscRing<int> ring(c.slots);
  for (int i = 0; i < c.holds; ++i) ASSERT_TRUE(ring.Push(i)) << "push " << i;
  EXPECT_FALSE(ring.Push(-1));
  EXPECT_EQ(ring.Count(), c.holds);

  for (int i = 0; i < c.holds; ++i) {
    int out = -1;
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_EQ(out, i);
  }
  // A refused Pop must leave its argument alone, so 7 has to survive.
  int out = 7;
  EXPECT_FALSE(ring.Pop(out));
  EXPECT_EQ(out, 7);
  EXPECT_EQ(ring.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Slots, SpscRingCapacity,
                         testing::Values(Capacity{1, 0}, Capacity{2, 1}, Capacity{5, 4}, Capacity{33, 32},
                                         Capacity{513, 512}, Capacity{0, 0}, Capacity{-3, 0}));

TEST(SpscRing, FullRingAcceptsOneMoreAfterOnePop) {
  SpscRing<MidiMessage> ring(33);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(ring.Push(MidiMessage{i, 0x90, 60, 100}));
  // Offset 99 is refused, and the loop at the end would find it if it had entered the ring.
  ASSERT_FALSE(ring.Push(MidiMessage{99, 0x90, 60, 100}));
  ASSERT_EQ(ring.Count(), 32);

  MidiMessage first;
  ASSERT_TRUE(ring.Pop(first));
  EXPECT_EQ(first.sampleOffset, 0);
  // Goes into the room freed by the Pop, and has to come out last, after offsets 1 to 31.
  EXPECT_TRUE(ring.Push(MidiMessage{32, 0x80, 60, 0}));
  EXPECT_FALSE(ring.Push(MidiMessage{33, 0x80, 60, 0}));
  EXPECT_EQ(ring.Count(), 32);

  MidiMessage out;
  for (int expected = 1; expected <= 32; ++expected) {
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_EQ(out.sampleOffset, expected);
  }
}

TEST(SpscRing, CountAndOrderHoldAcrossManyWrapArounds) {
  SpscRing<int> ring(5);
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 50; ++round) {
    // Batches of 1, 2, 3 and 4 repeat, and 4 fills the five slots. 50 rounds pass 123 elements, so
    // the positions wrap 24 times and batches start at changing slots.
    const int batch = round % 4 + 1;
    for (int i = 0; i < batch; ++i) ASSERT_TRUE(ring.Push(next++));
    ASSERT_EQ(ring.Count(), batch);
    for (int i = 0; i < batch; ++i) {
      int out = -1;
      ASSERT_TRUE(ring.Pop(out));
      ASSERT_EQ(out, expected++);
      ASSERT_EQ(ring.Count(), batch - i - 1);
    }
  }
}

// One SysEx push: the size passed, whether a source pointer goes with it, and whether the ring
// should take it.
struct SysExCase {
  const char* name;
  int32_t size;
  bool withData;
  bool accepted;
};

class SpscRingSysEx : public testing::TestWithParam<SysExCase> {};

// Every slot first carries a 512-byte message of 0xEE bytes, so bytes left
// over from it would show.
TEST_P(SpscRingSysEx, BuildsTheCopyInItsSlot) {
  const SysExCase c = GetParam();
  SpscRing<SysExCopy> ring(2);
  std::vector<uint8_t> filler(SysExCopy::kMaxSize, 0xEE);
  SysExCopy out;
  // One push and pop per slot dirties them all. The output copy ends up full of 0xEE as well, so
  // Pop must overwrite its tail too.
  for (int slot = 0; slot < ring.SlotCount(); ++slot) {
    ASSERT_TRUE(ring.Push(1, SysExCopy::kMaxSize, filler.data()));
    ASSERT_TRUE(ring.Pop(out));
  }

  // One byte longer than the maximum, so the 513-byte case has real bytes behind it. The varying
  // pattern makes shifted bytes visible.
  std::vector<uint8_t> source(SysExCopy::kMaxSize + 1);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);

  ASSERT_EQ(ring.Push(42, c.size, c.withData ? source.data() : nullptr), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(ring.Count(), 0);
    return;
  }
  ASSERT_TRUE(ring.Pop(out));
  EXPECT_EQ(out.sampleOffset, 42);
  EXPECT_EQ(out.size, c.size);
  // Without data the size is kept but all bytes are zero: size 6 with a null source gives six
  // zeros. Bytes past the message must be zero as well.
  const int copied = c.withData ? c.size : 0;
  for (int i = 0; i < SysExCopy::kMaxSize; ++i) {
    ASSERT_EQ(out.data[i], i < copied ? source[i] : 0) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpscRingSysEx,
                         testing::Values(SysExCase{"EmptyWithoutData", 0, false, true},
                                         SysExCase{"SizeWithoutData", 6, false, true},
                                         SysExCase{"ShortMessage", 6, true, true},
                                         SysExCase{"LargestMessage", 512, true, true},
                                         SysExCase{"OneByteTooLong", 513, true, false},
                                         SysExCase{"NegativeSize", -1, true, false}),
                         [](const testing::TestParamInfo<SysExCase>& info) { return info.param.name; });

TEST(SpscRing, PushPopAndCountAllocateNothing) {
  SpscRing<ParamChange> params(513);
  SpscRing<SysExCopy> sysex(5);
  const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
  SysExCopy copy;
  ParamChange change;

  // Created after the rings and records, so that only the calls in the loop are counted.
  testsupport::AllocationGuard guard;
  for (int i = 0; i < 2000; ++i) {
    params.Push(ParamChange{i % 55, i * 0.5});
    sysex.Push(i, 3, bytes);
    sysex.Push(copy);
    // Popping every third round lets both rings run full: the parameter ring gains two per three
    // rounds and reaches its 512 well before round 2000. Refused pushes are thus measured too.
    if (params.Count() + sysex.Count() > 0 && i % 3 == 0) {
      params.Pop(change);
      sysex.Pop(copy);
    }
  }
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

// Every field derives from one sequence number, so a torn copy shows as a
// mismatch between fields.
struct Stamp {
  uint64_t sequence = 0;
  uint64_t fields[7] = {};

  // Unsigned arithmetic wraps, which is well defined. The index term makes the seven fields
  // differ, so swapped fields are noticed as well.
  static Stamp For(uint64_t n) {
    Stamp s;
    s.sequence = n;
    for (int i = 0; i < 7; ++i) s.fields[i] = n * 2654435761u + static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15u;
    return s;
  }
  // Rebuilds the stamp from the sequence number found, so a sequence from one element with fields
  // from another fails.
  bool Whole() const {
    const Stamp expected = For(sequence);
    for (int i = 0; i < 7; ++i) {
      if (fields[i] != expected.fields[i]) return false;
    }
    return true;
  }
};

// Two slots make both threads work on the same slot all the time; 33 is the
// size of the MIDI rings.
class SpscRingThreads : public testing::TestWithParam<int> {};

TEST_P(SpscRingThreads, ConsumerGetsEveryElementWholeAndInOrder) {
  constexpr uint64_t kTotal = 200000;
  SpscRing<Stamp> ring(GetParam());
  std::thread producer([&ring] {
    // The number advances only when the push is accepted, so a full ring delays an element and
    // does not lose it.
    for (uint64_t n = 0; n < kTotal;) {
      if (ring.Push(Stamp::For(n))) {
        ++n;
      } else {
        std::this_thread::yield();
      }
    }
  });

  uint64_t expected = 0;
  uint64_t torn = 0;
  uint64_t outOfOrder = 0;
  Stamp out;
  while (expected < kTotal) {
    if (!ring.Pop(out)) {
      std::this_thread::yield();
      continue;
    }
    if (!out.Whole()) ++torn;
    if (out.sequence != expected) ++outOfOrder;
    // Continues from the number received, so one gap counts once and not for every later element.
    // The loop ends after sequence 199999.
    expected = out.sequence + 1;
  }
  producer.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(ring.Count(), 0);
}

TEST_P(SpscRingThreads, FullRingDropsAndConsumerSeesExactlyTheAcceptedElements) {
  constexpr uint64_t kTotal = 100000;
  SpscRing<Stamp> ring(GetParam());
  // Written by the producer alone and read here only after join, so it needs no lock.
  std::vector<uint64_t> accepted;
  accepted.reserve(kTotal);
  std::atomic<bool> refusedOnce{false};
  std::atomic<bool> producerDone{false};

  // The consumer starts only after the first refusal, so drops are certain;
  // from then on both run freely and the producer never waits.
  std::thread producer([&] {
    for (uint64_t n = 0; n < kTotal; ++n) {
      if (ring.Push(Stamp::For(n))) {
        accepted.push_back(n);
      } else {
        refusedOnce.store(true, std::memory_order_release);
      }
    }
    // Set again at the end, so the consumer's wait finishes even if no push was refused; the size
    // check below then fails instead of the test hanging.
    refusedOnce.store(true, std::memory_order_release);
    producerDone.store(true, std::memory_order_release);
  });

  while (!refusedOnce.load(std::memory_order_acquire)) std::this_thread::yield();
  std::vector<uint64_t> received;
  received.reserve(kTotal);
  uint64_t torn = 0;
  Stamp out;
  for (;;) {
    // Must be read before Pop. Read after a failed Pop, it could turn true just after a last push,
    // and the loop would leave with that element still in the ring.
    const bool done = producerDone.load(std::memory_order_acquire);
    if (ring.Pop(out)) {
      if (!out.Whole()) ++torn;
      received.push_back(out.sequence);
    } else if (done) {
      break;
    }
  }
  producer.join();

  EXPECT_EQ(torn, 0u);
  EXPECT_LT(accepted.size(), kTotal);
  EXPECT_EQ(received, accepted);
}

INSTANTIATE_TEST_SUITE_P(Slots, SpscRingThreads, testing::Values(2, 33));

}  // namespace
}  // namespace plugkit
