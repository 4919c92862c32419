/*
 * Runs timers on a fake scheduler that tests step forward with AdvanceBy, so ticks can be counted
 * exactly. A tick reaches a callback either that way or through Timer_impl::DispatchTick, which
 * takes a scheduler and a timer id and lets a test deliver ticks for stale or unknown ids. The
 * tests follow a timer from Launch through Bind to Halt or destruction, including callbacks that
 * halt or destroy their own timer. One test uses a real second thread to check that Halt waits for
 * a running callback.
 */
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
  // Launches a 50 ms timer that counts its ticks, on `on` (this test's
  // scheduler unless told otherwise).
  std::unique_ptr<Timer> Counting(int& ticks) { return Counting(ticks, &scheduler); }
  // The callback keeps a reference to the counter, so the counter must outlive the timer. Tests
  // declare it first for that reason.
  static std::unique_ptr<Timer> Counting(int& ticks, platform::UiScheduler* on) {
    return Timer::Launch([&ticks](Timer&) { ++ticks; }, 50, on);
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
      50, &scheduler);
  ASSERT_EQ(scheduler.RunningTimers().size(), 1u);
  EXPECT_EQ(scheduler.IntervalOf(scheduler.RunningTimers()[0]), 50);

  scheduler.AdvanceBy(49);
  EXPECT_EQ(ticks, 0);
  scheduler.AdvanceBy(1);
  EXPECT_EQ(ticks, 1);
  // The clock goes from 50 to 150 ms in one step, and both ticks due on the way, at 100 and 150,
  // are delivered.
  scheduler.AdvanceBy(100);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(seen, timer.get());
}

TEST_F(TimerTest, TicksReachOnlyTheTimerTheyAreFor) {
  int first = 0;
  int second = 0;
  auto a = Counting(first);
  auto b = Timer::Launch([&second](Timer&) { ++second; }, 30, &scheduler);
  const auto ids = scheduler.RunningTimers();
  ASSERT_EQ(ids.size(), 2u);

  // A tick dispatched by hand does not move the clock. The next 100 ms therefore bring full
  // counts: two ticks for the 50 ms timer, and three more for the 30 ms one at 30, 60 and 90.
  Timer_impl::DispatchTick(scheduler, ids[1]);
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

  // A tick carrying the old id after the stop must find no timer to call.
  Timer_impl::DispatchTick(scheduler, id);
  scheduler.AdvanceBy(500);
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, DestroyingARunningTimerHaltsIt) {
  int ticks = 0;
  auto timer = Counting(ticks);
  const auto id = scheduler.RunningTimers().at(0);
  timer.reset();
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  Timer_impl::DispatchTick(scheduler, id);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ATickForNoListedTimerDoesNothing) {
  int ticks = 0;
  auto timer = Counting(ticks);
  const auto id = scheduler.RunningTimers().at(0);
  for (Timer_impl::TimerId unknown : {Timer_impl::TimerId{0}, id + 1, id + 1000}) {
    Timer_impl::DispatchTick(scheduler, unknown);
  }
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, TimerThatCouldNotStartNeverTicks) {
  int ticks = 0;
  scheduler.RefuseStarts(true);
  auto refused = Counting(ticks);
  // Launch returns a timer object even without a scheduler or when the start is refused, so
  // callers can still Bind or Halt it.
  auto withoutScheduler = Counting(ticks, nullptr);
  scheduler.RefuseStarts(false);

  ASSERT_NE(refused, nullptr);
  ASSERT_NE(withoutScheduler, nullptr);
  Timer_impl::DispatchTick(scheduler, 0);
  scheduler.AdvanceBy(500);
  refused->Halt();
  withoutScheduler->Halt();
  EXPECT_EQ(ticks, 0);
  // Neither timer was ever started, so halting them must not ask the scheduler to stop anything.
  EXPECT_EQ(scheduler.StopCalls(), 0);
}

TEST_F(TimerTest, ATimerLaunchedBeforeItsSchedulerTicksOnceBound) {
  int ticks = 0;
  auto timer = Counting(ticks, nullptr);
  // Time that passes while unbound is not made up later: after binding, only the next 100 ms
  // count, which gives two ticks.
  scheduler.AdvanceBy(500);
  EXPECT_TRUE(scheduler.RunningTimers().empty());

  timer->Bind(&scheduler);
  timer->Bind(&scheduler);
  ASSERT_EQ(scheduler.RunningTimers().size(), 1u) << "binding the same scheduler again changes nothing";
  scheduler.AdvanceBy(100);
  EXPECT_EQ(ticks, 2);

  // Binding to null stops the ticks but does not end the timer; the Bind below starts it again
  // with a full interval.
  timer->Bind(nullptr);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  scheduler.AdvanceBy(100);
  EXPECT_EQ(ticks, 2);
  timer->Bind(&scheduler);
  scheduler.AdvanceBy(50);
  EXPECT_EQ(ticks, 3);
}

TEST_F(TimerTest, ABindThatTheSchedulerRefusedIsTriedAgainByTheNextBind) {
  int ticks = 0;
  scheduler.RefuseStarts(true);
  auto timer = Counting(ticks);
  scheduler.RefuseStarts(false);
  // This is the scheduler the timer was launched with, so Bind cannot skip its work just because
  // the pointer is unchanged. It must also know whether the timer is really running.
  timer->Bind(&scheduler);
  scheduler.AdvanceBy(50);
  EXPECT_EQ(ticks, 1);
}

// Two schedulers hand out the same ids; each tick reaches only the timer
// its own scheduler runs.
TEST_F(TimerTest, TimersOfTwoSchedulersTickIndependently) {
  platform::FakeUiScheduler other;
  int here = 0;
  int there = 0;
  auto a = Counting(here);
  auto b = Counting(there, &other);
  ASSERT_EQ(scheduler.RunningTimers(), other.RunningTimers()) << "the fakes number alike";

  scheduler.AdvanceBy(150);
  EXPECT_EQ(here, 3);
  EXPECT_EQ(there, 0);
  other.AdvanceBy(50);
  EXPECT_EQ(there, 1);

  // Moving a timer to the other scheduler stops its ticks on the first.
  a->Bind(&other);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  other.AdvanceBy(50);
  EXPECT_EQ(here, 4);
  EXPECT_EQ(there, 2);
}

TEST_F(TimerTest, AHaltedTimerIgnoresLaterBinds) {
  int ticks = 0;
  auto timer = Counting(ticks, nullptr);
  // Halt is final, unlike binding to null, and holds even for a timer that never ran.
  timer->Halt();
  timer->Bind(&scheduler);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  scheduler.AdvanceBy(200);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, CallbackMayHaltItsOwnTimer) {
  int ticks = 0;
  auto timer = Timer::Launch(
      [&ticks](Timer& self) {
        ++ticks;
        self.Halt();
      },
      50, &scheduler);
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
        // The variable is captured by reference, so this destroys the very Timer whose callable is
        // running. Its Timer& argument must not be used from here on.
        timer.reset();
        // The callable and what it captured survive the timer's destruction.
        seenAfterDestroy = *marker;
      },
      50, &scheduler);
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
        // The inner timer starts during the tick at 50 ms, so the set of timers changes while one
        // is being dispatched. It then ticks at 100, 150 and 200, three times against the outer
        // timer's four.
        if (++outerTicks == 1) inner = Timer::Launch([&innerTicks](Timer&) { ++innerTicks; }, 50, &scheduler);
      },
      50, &scheduler);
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
      50, &scheduler);
  // The tick at 50 ms carries the clock on to 170, and the ticks at 100 and 150 run inside it.
  // Each returns before the next begins, so the depth reaches 2 and the count 3; the fourth tick
  // is due at 200.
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
        // The thread is joined only after the dispatch has returned. Joining inside the callback
        // would deadlock, because Halt waits there for that same callback to finish.
        halter = std::thread([&] {
          self.Halt();
          halted = true;
          if (!callbackReturned) haltedWhileRunning = true;
        });
        // Room for the other thread to try; the lock, not this pause, decides.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set last in the callback, so a Halt that returned too early would find the flag still
        // false and be recorded.
        callbackReturned = true;
      },
      50, &scheduler);
  const auto id = scheduler.RunningTimers().at(0);
  Timer_impl::DispatchTick(scheduler, id);
  halter.join();
  EXPECT_TRUE(halted);
  EXPECT_FALSE(haltedWhileRunning);
  EXPECT_TRUE(scheduler.RunningTimers().empty());
}

}  // namespace
}  // namespace plugkit
