// One running copy: the lock is taken once, and a later copy's request
// reaches the holder through its socket.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/flock_instance_lock.h"
#include "tests/platform/web_test_support.h"
#include "tests/support/temporary_folder.h"

namespace {

using platform::FlockInstanceLock;

class FlockInstanceLockTest : public testing::Test {
 protected:
  // With an empty path, `folder` would become "/runtime/sub" at the root of the file system, so
  // the test stops before a lock is made there.
  void SetUp() override { ASSERT_FALSE(temporary.Path().empty()); }

  // Has to be declared before `folder`, whose initializer reads its path; members are initialized
  // in the order of declaration.
  testsupport::TemporaryFolder temporary{"instance-lock-"};
  const std::string folder = temporary.Path() + "/runtime/sub";
};

TEST_F(FlockInstanceLockTest, OnlyOneHolderAndALaterCopyIsHeard) {
  FlockInstanceLock first(folder, "orrinvale");
  ASSERT_TRUE(first.Acquire()) << "the folder and its parents are made";
  int requests = 0;
  ASSERT_TRUE(first.Listen([&] { ++requests; }));

  FlockInstanceLock second(folder, "orrinvale");
  EXPECT_FALSE(second.Acquire());
  // Minus one means that the asking thread has not finished. The value is atomic because that
  // thread writes it.
  std::atomic<int> answered{-1};
  // The request is sent from another thread because this one has to run the loop that delivers it
  // to the holder's callback.
  std::thread asker([&] { answered = second.AskHolderToComeForward() ? 1 : 0; });
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return requests > 0; }));
  asker.join();
  EXPECT_EQ(answered.load(), 1);
  EXPECT_EQ(requests, 1);
}

TEST_F(FlockInstanceLockTest, TheLockEndsWithItsHolderAndAStaleSocketIsReplaced) {
  std::filesystem::create_directories(folder);
  // An ordinary file sits where the socket belongs. Binding a socket to a path that exists fails,
  // so Listen has to clear it away first.
  std::ofstream(folder + "/orrinvale.socket") << "left by a copy that died";
  {
    FlockInstanceLock first(folder, "orrinvale");
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.Listen([] {}));
  }
  FlockInstanceLock next(folder, "orrinvale");
  ASSERT_TRUE(next.Acquire());
  bool heard = false;
  ASSERT_TRUE(next.Listen([&] { heard = true; }));
  // The asking object never acquires the lock; it only looks for the holder of the same folder and
  // name.
  std::thread asker([&] { FlockInstanceLock(folder, "orrinvale").AskHolderToComeForward(); });
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return heard; }));
  asker.join();
}

TEST_F(FlockInstanceLockTest, NoHolderMeansNoAnswer) {
  // Nothing has created the folder yet, so asking has to cope with a missing folder as well as a
  // missing holder.
  FlockInstanceLock lonely(folder, "orrinvale");
  EXPECT_FALSE(lonely.AskHolderToComeForward());
}

}  // namespace
