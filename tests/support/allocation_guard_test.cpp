#include "tests/support/allocation_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

struct alignas(64) Wide {
  char bytes[64];
};

// The other allocation checks are only as good as this count. The pointers
// escape into `kept` so that the compiler cannot drop a new/delete pair.
TEST(AllocationGuard, CountsEveryFormOfNewAndDeleteOnItsThread) {
  std::vector<void*> kept;
  kept.reserve(8);
  AllocationGuard guard;
  kept.push_back(new int(1));
  kept.push_back(new char[100]);
  kept.push_back(new Wide);
  kept.push_back(new (std::nothrow) int(3));
  EXPECT_EQ(guard.Allocations(), 4);
  EXPECT_EQ(guard.BytesAllocated(), static_cast<long>(2 * sizeof(int) + 100 + sizeof(Wide)));
  delete static_cast<int*>(kept[0]);
  delete[] static_cast<char*>(kept[1]);
  delete static_cast<Wide*>(kept[2]);
  delete static_cast<int*>(kept[3]);
  EXPECT_EQ(guard.Deallocations(), 4);
  {
    AllocationGuard inner;
    std::vector<int> grown(3);
    EXPECT_EQ(inner.Allocations(), 1);
  }
  EXPECT_EQ(guard.Allocations(), 5);
}

TEST(AllocationGuard, IgnoresOtherThreads) {
  std::atomic<bool> go{false};
  std::thread other([&go] {
    while (!go) std::this_thread::yield();
    delete new int(2);
  });
  AllocationGuard guard;
  go = true;
  other.join();
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

}  // namespace
}  // namespace testsupport
