/*
 * Checks the fake scheduler that other tests can use in place of a real loop. Time moves when
 * AdvanceBy is called, posted tasks run in RunPostedTasks, and descriptors are looked at in
 * PollFds, so a test decides when callbacks happen. The timer tests record each tick with the fake
 * clock's time, which lets them compare exact sequences.
 */
#include "platform/fake/fake_ui_scheduler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

class FakeUiSchedulerTest : public testing::Test {
 protected:
  // Timer callbacks are plain functions, so this one reaches the running test's scheduler and tick
  // list through the static pointers.
  static void Record(UiScheduler& from, UiScheduler::TimerId id) {
    EXPECT_EQ(&from, current);
    fired->emplace_back(id, current->NowMs());
  }

  // GoogleTest builds a new fixture object for each test, so the static pointers must be set again
  // before any timer can tick.
  void SetUp() override {
    fired = &ticks;
    current = &scheduler;
  }

  static inline std::vector<std::pair<UiScheduler::TimerId, std::int64_t>>* fired = nullptr;
  static inline FakeUiScheduler* current = nullptr;

  FakeUiScheduler scheduler;
  std::vector<std::pair<UiScheduler::TimerId, std::int64_t>> ticks;
};

TEST_F(FakeUiSchedulerTest, AdvanceFiresDueTicksInTimeOrder) {
  const auto slow = scheduler.StartRepeating(50, &Record);
  const auto fast = scheduler.StartRepeating(30, &Record);
  ASSERT_NE(slow, 0u);
  ASSERT_NE(fast, 0u);
  EXPECT_EQ(scheduler.RunningTimers(), (std::vector<UiScheduler::TimerId>{slow, fast}));
  EXPECT_EQ(scheduler.IntervalOf(fast), 30);

  scheduler.AdvanceBy(150);
  // The clock must read each tick's own due time during the callback, not the final 150. Slow is
  // due at 50, 100 and 150, fast at every multiple of 30; at 150 both are due and slow, started
  // first, ticks first.
  const std::vector<std::pair<UiScheduler::TimerId, std::int64_t>> expected = {
      {fast, 30}, {slow, 50}, {fast, 60}, {fast, 90}, {slow, 100}, {fast, 120}, {slow, 150}, {fast, 150}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(scheduler.NowMs(), 150);
}

TEST_F(FakeUiSchedulerTest, StoppedOrRefusedTimersDoNotTick) {
  const auto id = scheduler.StartRepeating(10, &Record);
  scheduler.StopRepeating(id);
  scheduler.RefuseStarts(true);
  EXPECT_EQ(scheduler.StartRepeating(10, &Record), 0u);
  scheduler.RefuseStarts(false);
  // An interval of 0 is refused even with starts allowed again; repeating at no distance would
  // keep AdvanceBy at the same moment.
  EXPECT_EQ(scheduler.StartRepeating(0, &Record), 0u);

  scheduler.AdvanceBy(100);
  EXPECT_TRUE(ticks.empty());
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  EXPECT_EQ(scheduler.IntervalOf(id), 0);
}

TEST_F(FakeUiSchedulerTest, RunPostedTasksRunsOnlyWhatWasPostedBefore) {
  std::vector<int> order;
  // The task posted from inside a running task has to wait for the next call. The first call
  // therefore runs 1 and 2 and leaves 3 pending, and a task that reposts itself cannot keep one
  // call going forever.
  scheduler.Post([&] {
    order.push_back(1);
    scheduler.Post([&] { order.push_back(3); });
  });
  scheduler.Post([&] { order.push_back(2); });

  EXPECT_EQ(scheduler.RunPostedTasks(), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(scheduler.PendingTasks(), 1);
  EXPECT_EQ(scheduler.RunPostedTasks(), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(FakeUiSchedulerTest, PollFdsCallsTheReadyWatchesOnly) {
  int idle[2];
  int busy[2];
  ASSERT_EQ(pipe(idle), 0);
  ASSERT_EQ(pipe(busy), 0);
  std::vector<int> called;
  const auto idleWatch = scheduler.WatchFd(idle[0], UiScheduler::kFdReadable, [&](unsigned) { called.push_back(1); });
  scheduler.WatchFd(busy[0], UiScheduler::kFdReadable, [&](unsigned ready) {
    EXPECT_EQ(ready, unsigned{UiScheduler::kFdReadable});
    called.push_back(2);
  });
  // Both pipes are still empty, so neither read end is ready.
  EXPECT_EQ(scheduler.PollFds(0), 0);
  ASSERT_EQ(write(busy[1], "x", 1), 1);
  EXPECT_EQ(scheduler.PollFds(0), 1);
  EXPECT_EQ(called, std::vector<int>{2});
  // The new event set replaces the old one, so readable has to be named again to be kept.
  scheduler.ChangeFdWatch(idleWatch, UiScheduler::kFdReadable | UiScheduler::kFdWritable);
  EXPECT_EQ(scheduler.WatchedEvents(idleWatch), UiScheduler::kFdReadable | UiScheduler::kFdWritable);
  scheduler.StopFdWatch(idleWatch);
  EXPECT_EQ(scheduler.WatchedEvents(idleWatch), 0u);
  for (int fd : {idle[0], idle[1], busy[0], busy[1]}) close(fd);
}

}  // namespace
}  // namespace platform
