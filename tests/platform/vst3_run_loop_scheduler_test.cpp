/*
 * Exercises a scheduler that has no loop of its own and registers its timers and descriptor
 * watches with a host's run loop, here a fake one whose handlers the tests fire by hand. Work
 * started before Bind is held until a loop arrives, and a later Bind or destruction withdraws it
 * from the old loop. Reading is served by the loop's event handlers and writing by a poll timer,
 * so the tests tell the two apart by counting timers and events. Ticks land in a shared list that
 * is cleared before each test.
 */
#include "platform/host_loops/vst3_run_loop_scheduler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/remote/frame_channel.h"
#include "tests/platform/fake_vst3_run_loop.h"

namespace platform {
namespace {

using testsupport::FakeVst3RunLoop;

std::vector<UiScheduler::TimerId> ticked;
void RecordTick(UiScheduler&, UiScheduler::TimerId id) { ticked.push_back(id); }

class Vst3RunLoopSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    ticked.clear();
    // With the pipe empty, fds[1] is writable at once while fds[0] becomes readable only after a
    // write, so each test decides what is ready.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  // The posted-task eventfd is always watched; these are the others.
  static std::size_t WatchesBesidesTasks(const FakeVst3RunLoop& loop) { return loop.Events().size() - 1; }

  int fds[2];
  // Belongs to the fixture so that it outlives the schedulers in the test bodies, whose
  // destructors still unregister from it.
  FakeVst3RunLoop loop;
};

TEST_F(Vst3RunLoopSchedulerTest, WhatStartsBeforeARunLoopIsBoundWaitsAndThenRunsFromIt) {
  Vst3RunLoopScheduler scheduler;
  const auto tick = scheduler.StartRepeating(50, &RecordTick);
  int calls = 0;
  scheduler.WatchFd(fds[0], UiScheduler::kFdReadable, [&](unsigned) { ++calls; });
  ASSERT_NE(tick, 0u);
  // The byte is never read, so fds[0] is still readable when the loop is bound and dispatched
  // further down.
  ASSERT_EQ(write(fds[1], "x", 1), 1);

  scheduler.Bind(&loop);
  ASSERT_EQ(loop.Timers().size(), 1u);
  EXPECT_EQ(loop.Timers()[0].milliseconds, 50u);
  EXPECT_EQ(WatchesBesidesTasks(loop), 1u);
  EXPECT_EQ(loop.OutsideReferences(), 1) << "the scheduler holds the run loop while bound";

  loop.FireTimers();
  EXPECT_EQ(ticked, std::vector<UiScheduler::TimerId>{tick});
  EXPECT_EQ(loop.DispatchReadable(0), 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Vst3RunLoopSchedulerTest, ABoundSchedulerMovesToTheNextRunLoopAndLeavesNothingBehind) {
  FakeVst3RunLoop next;
  {
    Vst3RunLoopScheduler scheduler;
    scheduler.Bind(&loop);
    scheduler.StartRepeating(50, &RecordTick);
    // The two directions take different routes: reading becomes an event handler, writing a timer.
    // With the tick that makes two timers and one watch besides the task eventfd.
    scheduler.WatchFd(fds[0], UiScheduler::kFdReadable | UiScheduler::kFdWritable, [](unsigned) {});
    EXPECT_EQ(loop.Timers().size(), 2u) << "its tick and the poll for writing";

    scheduler.Bind(&next);
    EXPECT_TRUE(loop.Timers().empty());
    EXPECT_TRUE(loop.Events().empty());
    EXPECT_EQ(loop.OutsideReferences(), 0);
    EXPECT_EQ(next.Timers().size(), 2u);
    EXPECT_EQ(WatchesBesidesTasks(next), 1u);

    scheduler.Bind(nullptr);
    EXPECT_TRUE(next.Timers().empty());
    EXPECT_TRUE(next.Events().empty());
    // Bound once more so that the destructor at the end of this block has registrations to
    // withdraw; next is declared outside the block to be inspected afterwards.
    scheduler.Bind(&next);
  }
  EXPECT_TRUE(next.Timers().empty()) << "destruction unbinds";
  EXPECT_TRUE(next.Events().empty());
  EXPECT_EQ(next.OutsideReferences(), 0);
}

TEST_F(Vst3RunLoopSchedulerTest, AStoppedTickNeverRunsAgainEvenWhenTheHostCallsItLate) {
  Vst3RunLoopScheduler scheduler;
  scheduler.Bind(&loop);
  const auto id = scheduler.StartRepeating(50, &RecordTick);
  // A host that kept the handler past its unregistration.
  Steinberg::Linux::ITimerHandler* handler = loop.Timers()[0].handler;
  // The extra reference keeps the handler alive once StopRepeating has unregistered it, so the
  // late onTimer below reaches a live object; release gives the reference back.
  handler->addRef();
  scheduler.StopRepeating(id);
  EXPECT_TRUE(loop.Timers().empty());
  handler->onTimer();
  handler->release();
  EXPECT_TRUE(ticked.empty());
}

TEST_F(Vst3RunLoopSchedulerTest, ATickMayStopItselfAndItsNeighbour) {
  // Static because the tick callback is a lambda without captures. other gets its value after the
  // first timer starts but before any timer fires.
  static Vst3RunLoopScheduler* current = nullptr;
  static UiScheduler::TimerId other = 0;
  Vst3RunLoopScheduler scheduler;
  current = &scheduler;
  scheduler.Bind(&loop);
  scheduler.StartRepeating(50, [](UiScheduler&, UiScheduler::TimerId id) {
    ticked.push_back(id);
    current->StopRepeating(id);
    current->StopRepeating(other);
  });
  other = scheduler.StartRepeating(50, &RecordTick);
  // The first tick removes both timers while the loop is still going through them. A second entry
  // in ticked would mean that the neighbour ran after being stopped.
  loop.FireTimers();
  EXPECT_EQ(ticked.size(), 1u);
  EXPECT_TRUE(loop.Timers().empty());
}

TEST_F(Vst3RunLoopSchedulerTest, AWatchForWritingIsServedByThePollTimerAndReadinessIsAskedOfTheDescriptor) {
  Vst3RunLoopScheduler scheduler;
  scheduler.Bind(&loop);
  std::vector<unsigned> seen;
  const auto id = scheduler.WatchFd(fds[1], UiScheduler::kFdReadable, [&](unsigned ready) { seen.push_back(ready); });
  EXPECT_EQ(loop.Timers().size(), 0u);
  scheduler.ChangeFdWatch(id, UiScheduler::kFdWritable);
  ASSERT_EQ(loop.Timers().size(), 1u);
  EXPECT_EQ(loop.Timers()[0].milliseconds, unsigned{Vst3RunLoopScheduler::kWritePollIntervalMs});
  loop.FireTimers();
  EXPECT_EQ(seen, std::vector<unsigned>{UiScheduler::kFdWritable});

  // A run loop that calls the handler though nothing is ready calls nothing.
  scheduler.ChangeFdWatch(id, UiScheduler::kFdReadable);
  EXPECT_EQ(loop.Timers().size(), 0u);
  // fds[1] is the write end and has nothing to read, so this call is spurious: the scheduler has
  // to check the descriptor itself and leave seen at its one earlier entry.
  loop.Events().back().handler->onFDIsSet(fds[1]);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Vst3RunLoopSchedulerTest, TasksPostedFromAnotherThreadRunFromTheRunLoop) {
  Vst3RunLoopScheduler scheduler;
  scheduler.Bind(&loop);
  std::thread::id ranOn;
  std::thread poster([&] { scheduler.Post([&] { ranOn = std::this_thread::get_id(); }); });
  // Joining first guarantees that the task is queued before the dispatch, which then runs it on
  // this thread.
  poster.join();
  EXPECT_EQ(loop.DispatchReadable(1000), 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(loop.DispatchReadable(0), 0) << "the task's signal is consumed";
}

// A frame channel served from the run loop alone: a payload too large for
// the socket goes out through the poll for writing.
TEST_F(Vst3RunLoopSchedulerTest, CarriesAFrameChannelThroughPartialWrites) {
  Vst3RunLoopScheduler scheduler;
  scheduler.Bind(&loop);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::vector<Frame> atPeer;
  FrameChannel sender(pair[0], scheduler, {});
  FrameChannel peer(pair[1], scheduler, {[&](Frame& frame) { atPeer.push_back(std::move(frame)); }, {}});
  // 4u << 20 is 4,194,304 bytes, so the payload needs many rounds of writing and draining.
  const std::string payload(4u << 20, 'v');
  ASSERT_TRUE(sender.Send(5, payload));
  // Both ends share this thread, so each pass lets the readable side drain before the write poll
  // sends more. The cap of 10000 passes turns a stall into a failed assertion instead of a hang.
  for (int i = 0; i < 10000 && atPeer.empty(); ++i) {
    loop.DispatchReadable(0);
    loop.FireTimersOf(Vst3RunLoopScheduler::kWritePollIntervalMs);
  }
  ASSERT_EQ(atPeer.size(), 1u);
  EXPECT_EQ(atPeer[0].payload, payload);
  EXPECT_EQ(loop.Timers().size(), 0u) << "no poll once nothing waits";
}

}  // namespace
}  // namespace platform
