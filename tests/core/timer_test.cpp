#include "core/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/timer_impl.h"
#include "platform/fake/fake_ui_scheduler.h"

namespace plugkit {
namespace {

class TimerTest : public testing::Test {
 protected:
  void SetUp() override { platform::InstallUiScheduler(&scheduler); }
  void TearDown() override { platform::InstallUiScheduler(nullptr); }

  // Launches a 50 ms timer that counts its ticks.
  std::unique_ptr<Timer> Counting(int& ticks) {
    return Timer::Launch([&ticks](Timer&) { ++ticks; }, 50);
  }

  platform::FakeUiScheduler scheduler;
};

TEST_F(TimerTest, TicksAtItsIntervalWithItselfAsArgument) {
  Timer* seen = nullptr;
  int ticks = 0;
  auto timer = Timer::Launch(
      [&](Timer& t) {
        seen = &t;
        ++ticks;
      },
      50);
  ASSERT_EQ(scheduler.RunningTimers().size(), 1u);
  EXPECT_EQ(scheduler.IntervalOf(scheduler.RunningTimers()[0]), 50);

  scheduler.AdvanceBy(49);
  EXPECT_EQ(ticks, 0);
  scheduler.AdvanceBy(1);
  EXPECT_EQ(ticks, 1);
  scheduler.AdvanceBy(100);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(seen, timer.get());
}

TEST_F(TimerTest, TicksReachOnlyTheTimerTheyAreFor) {
  int first = 0;
  int second = 0;
  auto a = Counting(first);
  auto b = Timer::Launch([&second](Timer&) { ++second; }, 30);
  const auto ids = scheduler.RunningTimers();
  ASSERT_EQ(ids.size(), 2u);

  Timer_impl::DispatchTick(ids[1]);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  scheduler.AdvanceBy(100);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 4);
}

TEST_F(TimerTest, HaltStopsTicksAndASecondHaltDoesNothing) {
  int ticks = 0;
  auto timer = Counting(ticks);
  const auto id = scheduler.RunningTimers().at(0);
  scheduler.AdvanceBy(50);

  timer->Halt();
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  EXPECT_EQ(scheduler.StopCalls(), 1);
  timer->Halt();
  EXPECT_EQ(scheduler.StopCalls(), 1);

  Timer_impl::DispatchTick(id);
  scheduler.AdvanceBy(500);
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, DestroyingARunningTimerHaltsIt) {
  int ticks = 0;
  auto timer = Counting(ticks);
  const auto id = scheduler.RunningTimers().at(0);
  timer.reset();
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  Timer_impl::DispatchTick(id);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ATickForNoListedTimerDoesNothing) {
  int ticks = 0;
  auto timer = Counting(ticks);
  const auto id = scheduler.RunningTimers().at(0);
  for (Timer_impl::TimerId unknown : {Timer_impl::TimerId{0}, id + 1, id + 1000}) {
    Timer_impl::DispatchTick(unknown);
  }
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, TimerThatCouldNotStartNeverTicks) {
  int ticks = 0;
  scheduler.RefuseStarts(true);
  auto refused = Counting(ticks);
  platform::InstallUiScheduler(nullptr);
  auto withoutScheduler = Counting(ticks);
  platform::InstallUiScheduler(&scheduler);
  scheduler.RefuseStarts(false);

  ASSERT_NE(refused, nullptr);
  ASSERT_NE(withoutScheduler, nullptr);
  Timer_impl::DispatchTick(0);
  scheduler.AdvanceBy(500);
  refused->Halt();
  withoutScheduler->Halt();
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(scheduler.StopCalls(), 0);
}

TEST_F(TimerTest, CallbackMayHaltItsOwnTimer) {
  int ticks = 0;
  auto timer = Timer::Launch(
      [&ticks](Timer& self) {
        ++ticks;
        self.Halt();
      },
      50);
  scheduler.AdvanceBy(500);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
}

TEST_F(TimerTest, CallbackMayDestroyItsOwnTimer) {
  int ticks = 0;
  int seenAfterDestroy = 0;
  std::unique_ptr<Timer> timer;
  auto marker = std::make_shared<int>(7);
  timer = Timer::Launch(
      [&, marker](Timer&) {
        ++ticks;
        timer.reset();
        // The callable and what it captured survive the timer's destruction.
        seenAfterDestroy = *marker;
      },
      50);
  scheduler.AdvanceBy(500);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(seenAfterDestroy, 7);
  EXPECT_EQ(timer, nullptr);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
}

TEST_F(TimerTest, CallbackMayLaunchAnotherTimer) {
  int outerTicks = 0;
  int innerTicks = 0;
  std::unique_ptr<Timer> inner;
  auto outer = Timer::Launch(
      [&](Timer&) {
        if (++outerTicks == 1) inner = Timer::Launch([&innerTicks](Timer&) { ++innerTicks; }, 50);
      },
      50);
  scheduler.AdvanceBy(200);
  EXPECT_EQ(outerTicks, 4);
  EXPECT_EQ(innerTicks, 3);
  EXPECT_EQ(scheduler.RunningTimers().size(), 2u);
}

TEST_F(TimerTest, NestedLoopInsideACallbackTicksTheSameTimerAgain) {
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  auto timer = Timer::Launch(
      [&](Timer&) {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        // The first tick runs a modal loop for 120 ms, as a dialog would.
        if (ticks == 1) scheduler.AdvanceBy(120);
        --depth;
      },
      50);
  scheduler.AdvanceBy(50);
  EXPECT_EQ(deepest, 2);
  EXPECT_EQ(ticks, 3);
  scheduler.AdvanceBy(30);
  EXPECT_EQ(ticks, 4);
}

TEST_F(TimerTest, HaltFromAnotherThreadWaitsForTheRunningCallback) {
  std::atomic<bool> halted{false};
  std::atomic<bool> callbackReturned{false};
  std::atomic<bool> haltedWhileRunning{false};
  std::thread halter;
  auto timer = Timer::Launch(
      [&](Timer& self) {
        halter = std::thread([&] {
          self.Halt();
          halted = true;
          if (!callbackReturned) haltedWhileRunning = true;
        });
        // Room for the other thread to try; the lock, not this pause, decides.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        callbackReturned = true;
      },
      50);
  const auto id = scheduler.RunningTimers().at(0);
  Timer_impl::DispatchTick(id);
  halter.join();
  EXPECT_TRUE(halted);
  EXPECT_FALSE(haltedWhileRunning);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
}

}  // namespace
}  // namespace plugkit
