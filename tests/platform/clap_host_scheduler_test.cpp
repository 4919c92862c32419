/*
 * Runs ClapHostScheduler against a FakeClapHost and checks both what it registers with the host
 * and what it runs when the host calls back. The tests play the host: they pass host timer ids to
 * OnTimer and ready descriptors to OnFd, which lead to the tick, watch or posted task behind them.
 * Requests made before Start are accepted but held back until it runs. Hosts with missing or
 * partial extensions are covered too, where descriptor watches may be polled from a host timer
 * instead.
 */
#include "platform/host_loops/clap_host_scheduler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "tests/platform/fake_clap_host.h"

namespace platform {
namespace {

using testsupport::FakeClapHost;

// Kept at namespace scope because RecordTick is a plain function that receives just the scheduler
// and the timer id. SetUp clears it, so ticks do not carry over between tests.
std::vector<UiScheduler::TimerId> ticked;
void RecordTick(UiScheduler&, UiScheduler::TimerId id) { ticked.push_back(id); }

class ClapHostSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    ticked.clear();
    // With both ends non-blocking, a read from the empty pipe or a write to a full one returns at
    // once instead of hanging the test.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  // One turn of the host's loop: polls what the scheduler registered and hands the ready
  // descriptors to OnFd with CLAP flags. The default timeout of 0 just looks and does not wait.
  static void Dispatch(const FakeClapHost& host, ClapHostScheduler& scheduler, int timeoutMs = 0) {
    host.DispatchReadyFds(timeoutMs, [&](int fd, std::uint32_t flags) { scheduler.OnFd(fd, flags); });
  }

  int fds[2];
};

TEST_F(ClapHostSchedulerTest, TicksGoThroughTheHostsTimersAndStopThere) {
  FakeClapHost host({});
  ClapHostScheduler scheduler(host.Host());
  scheduler.Start();
  ASSERT_TRUE(scheduler.HasTimerSupport());
  const auto id = scheduler.StartRepeating(50, &RecordTick);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(host.Timers().size(), 1u);
  // The host's id is separate from the one StartRepeating returned: OnTimer takes the host's,
  // while RecordTick and StopRepeating get the scheduler's.
  const clap_id hostId = host.Timers().begin()->first;
  EXPECT_EQ(host.Timers().begin()->second, 50u);

  scheduler.OnTimer(hostId);
  EXPECT_EQ(ticked, std::vector<UiScheduler::TimerId>{id});
  scheduler.StopRepeating(id);
  EXPECT_TRUE(host.Timers().empty());
  // A host may have a timer call under way when the timer is unregistered, so an id that is no
  // longer known has to be ignored.
  scheduler.OnTimer(hostId);
  EXPECT_EQ(ticked.size(), 1u) << "a late timer call runs nothing";
}

TEST_F(ClapHostSchedulerTest, WatchesAreTheHostsDescriptorsWithTheirFlags) {
  FakeClapHost host({});
  ClapHostScheduler scheduler(host.Host());
  scheduler.Start();
  std::vector<unsigned> seen;
  const auto id = scheduler.WatchFd(fds[1], UiScheduler::kFdReadable, [&](unsigned ready) { seen.push_back(ready); });
  ASSERT_NE(id, 0u);
  // The error flag is registered along with the requested event, although the watch did not ask
  // for it.
  EXPECT_EQ(host.Fds().at(fds[1]), CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR);
  EXPECT_EQ(scheduler.WatchFd(fds[1], UiScheduler::kFdReadable, [](unsigned) {}), 0u) << "one watch per descriptor";

  scheduler.ChangeFdWatch(id, UiScheduler::kFdWritable);
  EXPECT_EQ(host.Fds().at(fds[1]), CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR);
  // An empty pipe's write end is writable straight away, so this needs no wait. The watch then
  // sees the scheduler's own kFdWritable, not the CLAP flag.
  Dispatch(host, scheduler);
  EXPECT_EQ(seen, std::vector<unsigned>{UiScheduler::kFdWritable});

  // The watch was changed to writable above, so a read event for the same descriptor must be
  // filtered out.
  scheduler.OnFd(fds[1], CLAP_POSIX_FD_READ);
  EXPECT_EQ(seen.size(), 1u) << "events the watch does not wait for are not passed on";
  scheduler.StopFdWatch(id);
  EXPECT_EQ(host.Fds().count(fds[1]), 0u);
}

TEST_F(ClapHostSchedulerTest, WithoutDescriptorSupportWatchesArePolledFromAHostTimer) {
  FakeClapHost host({.timers = true, .fds = false});
  ClapHostScheduler scheduler(host.Host());
  scheduler.Start();
  EXPECT_FALSE(scheduler.HasFdSupport());
  int calls = 0;
  const auto id = scheduler.WatchFd(fds[0], UiScheduler::kFdReadable, [&](unsigned) { ++calls; });
  ASSERT_NE(id, 0u);
  // Plays the host's poll timer, picked by its period because the scheduler does not reveal the
  // host id it was given.
  const auto fire = [&] {
    host.FireTimersOf(ClapHostScheduler::kFdPollIntervalMs, [&](clap_id timer) { scheduler.OnTimer(timer); });
  };
  fire();
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  fire();
  EXPECT_EQ(calls, 1);
  scheduler.StopFdWatch(id);
  // The scheduler's own descriptor for posted tasks is polled the same way, so one timer stays
  // after the watch has gone.
  EXPECT_EQ(host.Timers().size(), 1u) << "only the posted tasks' descriptor is polled now";
}

TEST_F(ClapHostSchedulerTest, TasksPostedFromAnotherThreadRunFromTheHostsDescriptor) {
  // The first round delivers the task through a registered descriptor, the second through the poll
  // timer.
  for (const bool hostFds : {true, false}) {
    FakeClapHost host({.timers = true, .fds = hostFds});
    ClapHostScheduler scheduler(host.Host());
    scheduler.Start();
    std::thread::id ranOn;
    std::thread poster([&] { scheduler.Post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first means the task is already queued when the host's loop turns. It also shows
    // that Post does not run it on the posting thread, since ranOn is compared with this thread's
    // id.
    poster.join();
    if (hostFds) {
      Dispatch(host, scheduler, 1000);
    } else {
      host.FireTimersOf(ClapHostScheduler::kFdPollIntervalMs, [&](clap_id timer) { scheduler.OnTimer(timer); });
    }
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << (hostFds ? "host descriptors" : "polled");
  }
}

// A host's offer and what should work with it: ticks says whether StartRepeating returns a
// non-zero id, watches the same for WatchFd.
struct OfferCase {
  const char* name;
  FakeClapHost::Offer offer;
  bool ticks;
  bool watches;
};

class ClapHostSchedulerOfferTest : public ClapHostSchedulerTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(ClapHostSchedulerOfferTest, ServesWhatTheHostOffersWhole) {
  FakeClapHost host(GetParam().offer);
  ClapHostScheduler scheduler(host.Host());
  scheduler.Start();
  EXPECT_EQ(scheduler.StartRepeating(50, &RecordTick) != 0, GetParam().ticks);
  EXPECT_EQ(scheduler.WatchFd(fds[0], UiScheduler::kFdReadable, [](unsigned) {}) != 0, GetParam().watches);
}

// Ticks need complete timer support. Watches need either complete descriptor support or timers to
// poll from, so FdsOnly gives false and true, while IncompleteFdsFallBackToPolling gives true for
// both. An extension with a missing function counts as not offered.
INSTANTIATE_TEST_SUITE_P(
    Offers, ClapHostSchedulerOfferTest,
    testing::Values(OfferCase{"Both", {}, true, true},
                    OfferCase{"TimersOnly", {.timers = true, .fds = false}, true, true},
                    OfferCase{"FdsOnly", {.timers = false, .fds = true}, false, true},
                    OfferCase{"Neither", {.timers = false, .fds = false}, false, false},
                    OfferCase{"IncompleteTimers", {.incompleteTimers = true}, false, true},
                    OfferCase{"IncompleteFdsFallBackToPolling", {.incompleteFds = true}, true, true},
                    OfferCase{"BothIncomplete", {.incompleteTimers = true, .incompleteFds = true}, false, false}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(ClapHostSchedulerTest, NothingReachesTheHostBeforeStartAndWhatWaitsIsRegisteredThen) {
  FakeClapHost host({});
  ClapHostScheduler scheduler(host.Host());
  // Both calls return usable ids before Start, and the tick's id must still be the one reported
  // once the host timer exists.
  const auto tick = scheduler.StartRepeating(50, &RecordTick);
  const auto watch = scheduler.WatchFd(fds[0], UiScheduler::kFdReadable, [](unsigned) {});
  EXPECT_NE(tick, 0u);
  EXPECT_NE(watch, 0u);
  EXPECT_TRUE(host.Timers().empty()) << "a plug-in calls its host only from init on";
  EXPECT_TRUE(host.Fds().empty());
  EXPECT_EQ(host.ExtensionQueries(), 0);

  scheduler.Start();
  ASSERT_EQ(host.Timers().size(), 1u);
  EXPECT_EQ(host.Fds().size(), 2u) << "the watch and the posted tasks' descriptor";
  scheduler.OnTimer(host.Timers().begin()->first);
  EXPECT_EQ(ticked, std::vector<UiScheduler::TimerId>{tick});
}

TEST_F(ClapHostSchedulerTest, DestructionUnregistersEverything) {
  FakeClapHost host({});
  {
    // The inner scope destroys the scheduler while the host is still alive to record the
    // unregistering. Neither the timer nor the watch is stopped by hand.
    ClapHostScheduler scheduler(host.Host());
    scheduler.Start();
    scheduler.StartRepeating(50, &RecordTick);
    scheduler.WatchFd(fds[0], UiScheduler::kFdReadable, [](unsigned) {});
    EXPECT_EQ(host.Fds().size(), 2u);
  }
  EXPECT_TRUE(host.Timers().empty());
  EXPECT_TRUE(host.Fds().empty());
}

}  // namespace
}  // namespace platform
