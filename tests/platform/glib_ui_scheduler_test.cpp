/*
 * Runs GlibUiScheduler on real GLib main loops and checks its repeating ticks, posted tasks and
 * descriptor watches. Nothing is served until a loop runs, so a test sets up its work, calls
 * RunLoop and lets a callback quit the loop. RunLoop tells whether that happened before the time
 * limit; several tests expect false, as proof that nothing was called. Nested loops get their own
 * tests, because work has to go on while a callback is still running a loop of its own.
 */
#include "platform/linux/glib_ui_scheduler.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/timer.h"

namespace platform {
namespace {

// The monotonic clock counts microseconds and does not jump when the system time is set, so
// differences are true durations in milliseconds.
gint64 NowMs() { return g_get_monotonic_time() / 1000; }

// Runs a main loop on the thread's default context until `loop` is quit or
// timeoutMs pass; true when it was quit in time.
bool RunLoop(GMainLoop* loop, int timeoutMs) {
  // GLib takes a plain function and a data pointer, so the callback's state is a struct on this
  // stack frame instead of lambda captures.
  struct Deadline {
    GMainLoop* loop;
    bool reached = false;
  } deadline{loop};
  const guint source = g_timeout_add(
      timeoutMs,
      [](gpointer data) {
        auto* d = static_cast<Deadline*>(data);
        d->reached = true;
        g_main_loop_quit(d->loop);
        return G_SOURCE_REMOVE;
      },
      &deadline);
  g_main_loop_run(loop);
  // When the loop was quit early the timeout is still pending and would later write to a dead
  // stack frame, so it is removed. When it has fired, G_SOURCE_REMOVE has already removed it and a
  // second removal would bring a GLib warning.
  if (!deadline.reached) g_source_remove(source);
  return !deadline.reached;
}

class GlibUiSchedulerTest : public testing::Test {
 protected:
  void TearDown() override { g_main_loop_unref(loop); }

  GlibUiScheduler scheduler;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
};

TEST_F(GlibUiSchedulerTest, TimerTicksEveryFiftyMillisecondsOnTheLaunchingThread) {
  std::vector<gint64> tickTimes;
  bool onLaunchingThread = true;
  const auto launchingThread = std::this_thread::get_id();
  auto timer = plugkit::Timer::Launch(
      [&](plugkit::Timer&) {
        tickTimes.push_back(NowMs());
        onLaunchingThread = onLaunchingThread && std::this_thread::get_id() == launchingThread;
        if (tickTimes.size() == 6) g_main_loop_quit(loop);
      },
      50, &scheduler);

  ASSERT_TRUE(RunLoop(loop, 5000));
  ASSERT_EQ(tickTimes.size(), 6u);
  // Six ticks span five intervals, nominally 250 ms. The bounds of 200 and 2000 leave room for
  // coarse timers and a busy machine.
  const gint64 fiveIntervals = tickTimes.back() - tickTimes.front();
  EXPECT_GE(fiveIntervals, 200);
  EXPECT_LE(fiveIntervals, 2000);
  EXPECT_TRUE(onLaunchingThread);
}

TEST_F(GlibUiSchedulerTest, TimerKeepsTickingInsideANestedLoopRunFromATick) {
  int depth = 0;
  int outerTicks = 0;
  int nestedTicks = 0;
  gint64 nestedLoopStart = 0;
  gint64 firstNestedTick = 0;
  GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
  auto timer = plugkit::Timer::Launch(
      [&](plugkit::Timer&) {
        // Set only while the nested loop runs, `depth` separates ticks given inside it from those
        // of the outer loop.
        if (depth > 0) {
          if (++nestedTicks == 1) firstNestedTick = NowMs();
          if (nestedTicks == 3) g_main_loop_quit(nested);
          return;
        }
        if (++outerTicks == 1) {
          ++depth;
          nestedLoopStart = NowMs();
          // Runs the nested loop from within a tick. By default GLib does not dispatch a source
          // again while its callback is still running, so the scheduler has to arrange for ticks
          // to go on here. Three nested ticks end this call, and two more outer ticks then end the
          // test.
          RunLoop(nested, 5000);
          --depth;
        }
        if (outerTicks == 3) g_main_loop_quit(loop);
      },
      50, &scheduler);

  ASSERT_TRUE(RunLoop(loop, 5000));
  g_main_loop_unref(nested);
  EXPECT_EQ(nestedTicks, 3);
  EXPECT_EQ(outerTicks, 3);
  // The tick that opened the loop is not repeated at once inside it.
  EXPECT_GE(firstNestedTick - nestedLoopStart, 20);
}

class GlibUiSchedulerHalt : public GlibUiSchedulerTest, public testing::WithParamInterface<bool> {};

TEST_P(GlibUiSchedulerHalt, HaltedTimerNeverTicksAgain) {
  const bool fromOtherThread = GetParam();
  std::atomic<int> ticks{0};
  std::atomic<bool> haltRequested{false};
  std::atomic<int> ticksAtHalt{-1};
  std::unique_ptr<plugkit::Timer> timer;
  timer = plugkit::Timer::Launch(
      [&](plugkit::Timer& self) {
        // Only the second tick triggers the halt, so the timer is known to have been repeating.
        if (++ticks != 2) return;
        if (fromOtherThread) {
          haltRequested = true;
        } else {
          self.Halt();
          ticksAtHalt = ticks.load();
        }
      },
      50, &scheduler);
  std::thread halter;
  if (fromOtherThread) {
    halter = std::thread([&] {
      while (!haltRequested) std::this_thread::yield();
      timer->Halt();
      // Read after Halt has returned. The timer may tick again between the request and the halt,
      // so the count can be above 2, but from here on it must stay fixed.
      ticksAtHalt = ticks.load();
    });
  }

  // Nothing quits this loop, so false is expected. At 50 ms a tick, the 600 ms leave time for
  // about ten more ticks if the halt did not hold.
  EXPECT_FALSE(RunLoop(loop, 600));
  if (halter.joinable()) halter.join();
  EXPECT_GE(ticksAtHalt.load(), 2);
  EXPECT_EQ(ticks.load(), ticksAtHalt.load());
}

INSTANTIATE_TEST_SUITE_P(Threads, GlibUiSchedulerHalt, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "FromAnotherThread" : "FromItsOwnTick";
                         });

TEST_F(GlibUiSchedulerTest, TasksPostedFromAnotherThreadRunInOrderOnTheLoopThread) {
  constexpr int kTasks = 100;
  std::vector<int> order;
  bool onLoopThread = true;
  const auto loopThread = std::this_thread::get_id();
  std::thread poster([&] {
    for (int i = 0; i < kTasks; ++i) {
      // `i` is captured by value, since the poster's loop moves on before the task runs. `order`
      // needs no lock because only tasks on the loop thread write to it.
      scheduler.Post([&, i] {
        order.push_back(i);
        onLoopThread = onLoopThread && std::this_thread::get_id() == loopThread;
        if (i == kTasks - 1) g_main_loop_quit(loop);
      });
    }
  });

  const bool quit = RunLoop(loop, 5000);
  // Joined before the assertion: returning from the test with a joinable std::thread would
  // terminate the process.
  poster.join();
  ASSERT_TRUE(quit);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(onLoopThread);
}

TEST_F(GlibUiSchedulerTest, PostedTaskRunsInsideANestedLoop) {
  bool nestedQuitByTask = false;
  GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
  scheduler.Post([&] {
    // Posted while another task is still running. The outer task cannot return until the nested
    // loop ends, so the queue must be served again from inside it.
    scheduler.Post([nested] { g_main_loop_quit(nested); });
    nestedQuitByTask = RunLoop(nested, 5000);
    g_main_loop_quit(loop);
  });

  EXPECT_TRUE(RunLoop(loop, 5000));
  g_main_loop_unref(nested);
  EXPECT_TRUE(nestedQuitByTask);
}

// Tick callbacks are plain function pointers and cannot capture, so their results go to variables
// at namespace scope. Each test that reads them resets them first.
std::atomic<int> freeTicks{0};
void CountTick(UiScheduler&, UiScheduler::TimerId) { ++freeTicks; }

std::vector<std::pair<UiScheduler*, UiScheduler::TimerId>> namedTicks;
void RecordTick(UiScheduler& from, UiScheduler::TimerId id) { namedTicks.emplace_back(&from, id); }

TEST_F(GlibUiSchedulerTest, EachTickNamesTheSchedulerThatGaveIt) {
  namedTicks.clear();
  GlibUiScheduler other;
  const UiScheduler::TimerId mine = scheduler.StartRepeating(10, &RecordTick);
  const UiScheduler::TimerId theirs = other.StartRepeating(10, &RecordTick);
  // Equal ids make the test meaningful: the id alone cannot tell the two timers apart, only the
  // scheduler passed with it can.
  ASSERT_EQ(mine, theirs) << "each scheduler numbers its own ticks";
  // Neither callback quits the loop, so it runs its full 100 ms, roughly ten ticks for each
  // scheduler.
  RunLoop(loop, 100);
  scheduler.StopRepeating(mine);
  other.StopRepeating(theirs);
  const auto from = [](UiScheduler* s) {
    return std::count_if(namedTicks.begin(), namedTicks.end(), [s](const auto& tick) { return tick.first == s; });
  };
  EXPECT_GT(from(&scheduler), 0);
  EXPECT_GT(from(&other), 0);
  // The two counts have to add up to the total, so no tick named some other scheduler.
  EXPECT_EQ(from(&scheduler) + from(&other), static_cast<long>(namedTicks.size()));
}

TEST_F(GlibUiSchedulerTest, DestroyedSchedulerDropsItsTicksAndTasks) {
  freeTicks = 0;
  bool taskRan = false;
  {
    // Destroyed before a loop has run, with a tick and a task still pending. Either one firing
    // later would reach a dead scheduler.
    GlibUiScheduler local;
    ASSERT_NE(local.StartRepeating(10, &CountTick), 0u);
    local.Post([&taskRan] { taskRan = true; });
  }
  EXPECT_FALSE(RunLoop(loop, 200));
  EXPECT_EQ(freeTicks.load(), 0);
  EXPECT_FALSE(taskRan);
}

TEST_F(GlibUiSchedulerTest, RefusesTicksItCannotSetUp) {
  // Zero is the failure value, returned for a period that is not positive and for a missing
  // callback.
  EXPECT_EQ(scheduler.StartRepeating(0, &CountTick), 0u);
  EXPECT_EQ(scheduler.StartRepeating(-50, &CountTick), 0u);
  EXPECT_EQ(scheduler.StartRepeating(50, nullptr), 0u);
  const UiScheduler::TimerId id = scheduler.StartRepeating(50, &CountTick);
  EXPECT_NE(id, 0u);
  scheduler.StopRepeating(id);
  // Stopping an id that is already stopped has to be harmless.
  scheduler.StopRepeating(id);
}

// A pipe whose read end a watch serves; closed with the test.
struct Pipe {
  // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
  // The descriptors do not block, so a mistaken read cannot hang the test.
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  // A test that closes an end early sets it to -1, so it is not closed twice.
  ~Pipe() {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

TEST_F(GlibUiSchedulerTest, WatchesCallBackWhileTheDescriptorIsReadyAndStopFromTheirOwnCallback) {
  Pipe pipe;
  std::vector<unsigned> calls;
  UiScheduler::WatchId id = 0;
  // The callback captures `id` by reference to stop its own watch. It is called only once a loop
  // runs, by which time the assignment is done.
  id = scheduler.WatchFd(pipe.fds[0], UiScheduler::kFdReadable, [&](unsigned ready) {
    calls.push_back(ready);
    // Level-triggered: called again while the byte stays unread.
    if (calls.size() == 3) {
      scheduler.StopFdWatch(id);
      g_main_loop_quit(loop);
    }
  });
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(RunLoop(loop, 50)) << "called with nothing to read";
  ASSERT_EQ(write(pipe.fds[1], "x", 1), 1);
  EXPECT_TRUE(RunLoop(loop, 5000));
  EXPECT_EQ(calls, (std::vector<unsigned>(3, UiScheduler::kFdReadable)));
  EXPECT_FALSE(RunLoop(loop, 50)) << "called after its stop";
}

TEST_F(GlibUiSchedulerTest, AChangedWatchWaitsForWritingAndReportsTheHangUp) {
  Pipe pipe;
  unsigned seen = 0;
  // The write end of a pipe does not become readable while the read end is open, so the first run
  // times out. After the change to writable, the empty pipe is ready at once.
  const UiScheduler::WatchId id = scheduler.WatchFd(pipe.fds[1], UiScheduler::kFdReadable, [&](unsigned ready) {
    seen = ready;
    g_main_loop_quit(loop);
  });
  EXPECT_FALSE(RunLoop(loop, 50));
  scheduler.ChangeFdWatch(id, UiScheduler::kFdWritable);
  EXPECT_TRUE(RunLoop(loop, 5000));
  EXPECT_EQ(seen, unsigned{UiScheduler::kFdWritable});

  // With no events asked for, only an error can still wake the watch. Closing the read end causes
  // one on the write end.
  scheduler.ChangeFdWatch(id, 0);
  close(pipe.fds[0]);
  pipe.fds[0] = -1;
  EXPECT_TRUE(RunLoop(loop, 5000));
  EXPECT_TRUE(seen & UiScheduler::kFdError) << "errors count without being asked for";
  // The error condition lasts, so the watch would keep calling back until it is stopped.
  scheduler.StopFdWatch(id);
}

TEST_F(GlibUiSchedulerTest, WatchesAreServedInsideANestedLoop) {
  Pipe pipe;
  bool servedInside = false;
  GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
  const UiScheduler::WatchId id = scheduler.WatchFd(pipe.fds[0], UiScheduler::kFdReadable, [&](unsigned) {
    char byte;
    (void)!read(pipe.fds[0], &byte, 1);
    // The depth is 1 in a callback of the outer loop and 2 in one dispatched by the nested loop.
    servedInside = g_main_depth() > 1;
    g_main_loop_quit(nested);
  });
  scheduler.Post([&] {
    // The byte is written while the outer loop is busy with this task, so only the nested loop can
    // serve the watch.
    ASSERT_EQ(write(pipe.fds[1], "x", 1), 1);
    RunLoop(nested, 5000);
    g_main_loop_quit(loop);
  });
  EXPECT_TRUE(RunLoop(loop, 5000));
  EXPECT_TRUE(servedInside);
  scheduler.StopFdWatch(id);
  g_main_loop_unref(nested);
}

}  // namespace
}  // namespace platform
