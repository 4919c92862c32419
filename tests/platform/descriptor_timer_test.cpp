/*
 * Drives a DescriptorTimer through a fake scheduler polled by hand, checking both the callback
 * count and the result of PollFds, so that silence is tested as well as firing.
 */
#include "platform/remote/descriptor_timer.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_ui_scheduler.h"

namespace platform {
namespace {

TEST(DescriptorTimerTest, FiresOnceOrEveryIntervalAsStartedAndNeverWhenStopped) {
  FakeUiScheduler scheduler;
  int fired = 0;
  DescriptorTimer timer(scheduler, [&] { ++fired; });
  ASSERT_TRUE(timer.Valid());
  EXPECT_EQ(scheduler.PollFds(30), 0) << "stopped until started";

  timer.Once(10);
  EXPECT_EQ(scheduler.PollFds(1000), 1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(scheduler.PollFds(50), 0) << "once fires once";

  timer.Every(5);
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(scheduler.PollFds(1000), 1);
  // One firing from Once and three from Every: 1 + 3 = 4.
  EXPECT_EQ(fired, 4);
  timer.Stop();
  EXPECT_EQ(scheduler.PollFds(30), 0);

  timer.Close();
  EXPECT_EQ(scheduler.WatchCount(), 0) << "the scheduler may go";
}

TEST(DescriptorTimerTest, WithoutAWatchItIsInvalidAndNeverFires) {
  FakeUiScheduler scheduler;
  scheduler.RefuseStarts(true);
  int fired = 0;
  DescriptorTimer timer(scheduler, [&] { ++fired; });
  EXPECT_FALSE(timer.Valid());
  timer.Once(1);
  // The refusal is lifted before polling, so the silence below comes from the watch refused at
  // construction.
  scheduler.RefuseStarts(false);
  EXPECT_EQ(scheduler.PollFds(30), 0);
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace platform
