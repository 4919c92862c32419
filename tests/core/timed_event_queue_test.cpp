/*
 * Drives the queue through its public calls with MIDI messages as entries, and checks order,
 * capacity and what is lost when memory cannot be had. Most tests build the queue on an allocator
 * that takes its orders from a script in the fixture, so a test can switch failure on between two
 * calls and count the requests for storage. Contents are compared by draining the queue through
 * Next and Take, so such a check comes last in its test. The script must outlive the queue,
 * because the allocator holds only a pointer to it.
 */
#include "core/timed_event_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "core/midi_records.h"
#include "tests/support/allocation_guard.h"

namespace plugkit {
namespace {

// Lets a test fail chosen (re)allocations and count them.
struct AllocatorScript {
  int calls = 0;
  bool fail = false;
};

struct ScriptedAllocator {
  AllocatorScript* script;

  void* Reallocate(void* block, std::size_t bytes) {
    ++script->calls;
    // A scripted failure leaves the block untouched, just as a failing realloc does, so the old
    // storage stays valid and its entries can still be read.
    return script->fail ? nullptr : std::realloc(block, bytes);
  }
  void Free(void* block) { std::free(block); }
};

using MidiQueue = TimedEventQueue<MidiMessage, ScriptedAllocator>;

MidiMessage At(int offset, uint8_t tag = 0) { return MidiMessage{offset, 0x90, tag, 0}; }

// Takes every pending entry: {offset, tag} in the order the consumer sees them.
template <typename Queue>
std::vector<std::pair<int, int>> TakeAll(Queue& queue) {
  std::vector<std::pair<int, int>> taken;
  // Next returns null once nothing is pending, which ends the loop. The fields are copied out
  // before Take moves the queue past the entry.
  while (const MidiMessage* next = queue.Next()) {
    taken.emplace_back(next->sampleOffset, next->data1);
    queue.Take();
  }
  return taken;
}

class TimedEventQueueTest : public testing::Test {
 protected:
  MidiQueue MakeQueue(int entries) { return MidiQueue(entries, ScriptedAllocator{&script}); }
  void Fill(MidiQueue& queue, int n) {
    // Offsets start at 0 on each call, so a second Fill sorts its entries among those of the first
    // instead of appending them.
    for (int i = 0; i < n; ++i) queue.Insert(At(i));
  }

  AllocatorScript script;
};

struct Placement {
  const char* name;
  int offset;
  std::vector<std::pair<int, int>> expected;
};

class TimedEventQueuePlacement : public TimedEventQueueTest, public testing::WithParamInterface<Placement> {};

TEST_P(TimedEventQueuePlacement, KeepsOffsetOrderAndInsertionOrderAmongEqualOffsets) {
  MidiQueue queue = MakeQueue(512);
  queue.Insert(At(0, 1));
  queue.Insert(At(5, 2));
  queue.Insert(At(5, 3));
  queue.Insert(At(9, 4));
  // Tag 9 marks the entry under test; among equal offsets only the tag shows which came first.
  queue.Insert(At(GetParam().offset, 9));
  EXPECT_EQ(TakeAll(queue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, TimedEventQueuePlacement,
    testing::Values(Placement{"EqualGoesAfterBoth", 5, {{0, 1}, {5, 2}, {5, 3}, {5, 9}, {9, 4}}},
                    Placement{"SmallerGoesBetween", 2, {{0, 1}, {2, 9}, {5, 2}, {5, 3}, {9, 4}}},
                    Placement{"LargerIsAppended", 10, {{0, 1}, {5, 2}, {5, 3}, {9, 4}, {10, 9}}},
                    Placement{"SmallestGoesFirst", -3, {{-3, 9}, {0, 1}, {5, 2}, {5, 3}, {9, 4}}}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

TEST_F(TimedEventQueueTest, AnEarlyEntryGoesBeforeThePendingOnesNotBeforeTakenOnes) {
  MidiQueue queue = MakeQueue(512);
  queue.Insert(At(3, 1));
  queue.Insert(At(8, 2));
  queue.Take();
  // Offset 1 is smaller than the 3 already taken, yet it must still be delivered, so it becomes
  // the next pending entry.
  queue.Insert(At(1, 3));
  EXPECT_EQ(queue.PendingCount(), 2);
  EXPECT_EQ(TakeAll(queue), (std::vector<std::pair<int, int>>{{1, 3}, {8, 2}}));
}

TEST_F(TimedEventQueueTest, FullQueueWithNothingTakenGrowsByItsStep) {
  MidiQueue queue = MakeQueue(512);
  Fill(queue, 512);
  ASSERT_EQ(queue.Capacity(), 512);
  // All 512 places hold pending entries, so this one needs a second step: 512 + 512 = 1024.
  queue.Insert(At(600));
  EXPECT_EQ(queue.Capacity(), 1024);
  EXPECT_EQ(queue.PendingCount(), 513);
  const auto taken = TakeAll(queue);
  EXPECT_EQ(taken.front().first, 0);
  EXPECT_EQ(taken[511].first, 511);
  EXPECT_EQ(taken.back().first, 600);
}

TEST_F(TimedEventQueueTest, FullQueueWithTakenEntriesMakesRoomInsteadOfGrowing) {
  MidiQueue queue = MakeQueue(512);
  Fill(queue, 512);
  for (int i = 0; i < 10; ++i) queue.Take();
  const int callsBefore = script.calls;
  // The ten taken places are reused: 512 - 10 + 1 = 503 pending, with no call to the allocator.
  queue.Insert(At(700));
  EXPECT_EQ(script.calls, callsBefore);
  EXPECT_EQ(queue.Capacity(), 512);
  EXPECT_EQ(queue.PendingCount(), 503);
  EXPECT_EQ(queue.Next()->sampleOffset, 10);
}

TEST_F(TimedEventQueueTest, QueueWhoseFirstAllocationFailedGrowsOnTheFirstInsert) {
  script.fail = true;
  MidiQueue queue = MakeQueue(512);
  EXPECT_EQ(queue.Capacity(), 0);
  // The growth step survives the failed allocation, which is what lets the first insert try again.
  EXPECT_EQ(queue.GrowBy(), 512);
  script.fail = false;
  queue.Insert(At(4, 1));
  EXPECT_EQ(queue.Capacity(), 512);
  EXPECT_EQ(TakeAll(queue), (std::vector<std::pair<int, int>>{{4, 1}}));
}

TEST_F(TimedEventQueueTest, FailedGrowthDropsTheItemAndKeepsTheQueue) {
  MidiQueue queue = MakeQueue(512);
  Fill(queue, 512);
  script.fail = true;
  // Offset -1 would sort to the front, so Next still showing 0 proves that the item was dropped
  // and nothing was moved for it.
  queue.Insert(At(-1));
  EXPECT_EQ(queue.Capacity(), 512);
  EXPECT_EQ(queue.PendingCount(), 512);
  EXPECT_EQ(queue.Next()->sampleOffset, 0);
}

TEST_F(TimedEventQueueTest, QueueWithoutGrowthStepDropsWhenFull) {
  MidiQueue queue = MakeQueue(0);
  queue.Insert(At(1));
  EXPECT_EQ(queue.Capacity(), 0);
  EXPECT_EQ(queue.PendingCount(), 0);
  EXPECT_EQ(script.calls, 0);
}

// The growth step follows from n alone, while the capacity must also hold what is queued. With
// 1500 queued and 100 asked, the step is 512 but the capacity stays at 3 * 512 = 1536.
struct ReserveCase {
  const char* name;
  int queued;
  int n;
  int growBy;
  int capacity;
};

class TimedEventQueueReserve : public TimedEventQueueTest, public testing::WithParamInterface<ReserveCase> {};

TEST_P(TimedEventQueueReserve, SizesToWholePages) {
  const ReserveCase c = GetParam();
  MidiQueue queue = MakeQueue(512);
  Fill(queue, c.queued);
  const int capacityBefore = queue.Capacity();
  const int callsBefore = script.calls;
  EXPECT_EQ(queue.Reserve(c.n), c.capacity);
  EXPECT_EQ(queue.Capacity(), c.capacity);
  EXPECT_EQ(queue.GrowBy(), c.growBy);
  EXPECT_EQ(queue.PendingCount(), c.queued);
  // Reserve may call the allocator only when the capacity changes. Filling 1500 entries has
  // already grown the queue to 1536, so that case expects no call.
  EXPECT_EQ(script.calls - callsBefore, c.capacity == capacityBefore ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TimedEventQueueReserve,
                         testing::Values(ReserveCase{"Small", 0, 100, 512, 512},
                                         ReserveCase{"OnePage", 0, 512, 512, 512},
                                         ReserveCase{"JustOverOnePage", 0, 513, 1024, 1024},
                                         ReserveCase{"Large", 0, 1000, 1024, 1024},
                                         ReserveCase{"MoreQueuedThanAsked", 1500, 100, 512, 1536},
                                         ReserveCase{"NothingAsked", 3, 0, 512, 512},
                                         ReserveCase{"NegativeAsked", 3, -5, 512, 512}),
                         [](const testing::TestParamInfo<ReserveCase>& info) { return info.param.name; });

TEST_F(TimedEventQueueTest, GrowthAfterReserveGoesToTheNextMultipleOfTheStep) {
  MidiQueue queue = MakeQueue(512);
  Fill(queue, 1500);
  ASSERT_EQ(queue.Reserve(1000), 1536);
  ASSERT_EQ(queue.GrowBy(), 1024);
  // This brings the count to 1537, one more than 1536, so the last of the 37 inserts grows the
  // queue. Growth goes to the next multiple of 1024, which is 2048, not to 1536 + 1024 = 2560.
  Fill(queue, 37);
  queue.Insert(At(2000));
  EXPECT_EQ(queue.Capacity(), 2048);
  EXPECT_EQ(queue.PendingCount(), 1538);
}

TEST_F(TimedEventQueueTest, ReserveCanShrinkAndDropsTakenEntries) {
  MidiQueue queue = MakeQueue(512);
  queue.Reserve(3000);
  ASSERT_EQ(queue.Capacity(), 3072);
  Fill(queue, 600);
  for (int i = 0; i < 100; ++i) queue.Take();
  // Only the 500 pending entries count. If the 100 taken ones were kept, 600 entries would need
  // 1024 places.
  EXPECT_EQ(queue.Reserve(10), 512);
  EXPECT_EQ(queue.PendingCount(), 500);
  EXPECT_EQ(queue.Next()->sampleOffset, 100);
}

TEST_F(TimedEventQueueTest, FailedReserveKeepsTheStorage) {
  MidiQueue queue = MakeQueue(512);
  Fill(queue, 20);
  script.fail = true;
  // The new step is kept although the allocation failed: 2000 rounds up to 4 * 512 = 2048, while
  // the capacity stays at 512.
  EXPECT_EQ(queue.Reserve(2000), 512);
  EXPECT_EQ(queue.GrowBy(), 2048);
  EXPECT_EQ(queue.PendingCount(), 20);
}

TEST(TimedEventQueueSysEx, ReserveRoundsToWholePagesOfItsEntrySize) {
  // 520-byte entries fill whole 4096-byte pages in steps of 512 entries.
  TimedEventQueue<SysExCopy> queue(4);
  // 512 * 520 bytes are exactly 65 pages, whereas 256 entries would end in the middle of one. The
  // rounded size also replaces the step of 4 given at construction.
  EXPECT_EQ(queue.Reserve(1), 512);
  EXPECT_EQ(queue.GrowBy(), 512);
}

TEST_F(TimedEventQueueTest, AdvanceRemovesTakenEntriesAndShiftsTheRest) {
  MidiQueue queue = MakeQueue(512);
  for (int offset : {10, 20, 70, 130}) queue.Insert(At(offset));
  queue.Take();
  queue.Take();
  // Offsets become relative to the next block: 70 - 64 = 6 and 130 - 64 = 66. The second still
  // lies beyond a 64-sample block and simply stays pending.
  queue.Advance(64);
  EXPECT_EQ(queue.PendingCount(), 2);
  EXPECT_EQ(TakeAll(queue), (std::vector<std::pair<int, int>>{{6, 0}, {66, 0}}));
}

TEST_F(TimedEventQueueTest, InsertingFromItsOwnStorageIsSafe) {
  MidiQueue queue = MakeQueue(2);
  queue.Insert(At(5, 1));
  queue.Insert(At(7, 2));
  // The argument points into the queue's own full storage, so the entry must be copied before
  // growing or shifting moves it.
  queue.Insert(*queue.Next());
  EXPECT_EQ(TakeAll(queue), (std::vector<std::pair<int, int>>{{5, 1}, {5, 1}, {7, 2}}));
}

TEST_F(TimedEventQueueTest, InsertWithRoomAllocatesNothing) {
  MidiQueue queue = MakeQueue(512);
  const int callsBefore = script.calls;
  {
    testsupport::AllocationGuard guard;
    // Since 37 and 64 share no factor, the offsets jump about and many inserts land in the middle.
    // Later 512 - 200 + 200 = 512 entries fill the queue exactly, so it never has to grow.
    for (int i = 0; i < 512; ++i) queue.Insert(At((i * 37) % 64));
    for (int i = 0; i < 200; ++i) queue.Take();
    queue.Advance(64);
    for (int i = 0; i < 200; ++i) queue.Insert(At(i % 64));
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Deallocations(), 0);
  }
  EXPECT_EQ(script.calls, callsBefore);
  EXPECT_EQ(queue.Capacity(), 512);
}

}  // namespace
}  // namespace plugkit
