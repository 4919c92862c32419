// The editor helper's watch on the windows above an editor: an editor's
// window counts as seen only while it and every window above it up to its
// top-level are mapped, followed through hides, shows and moves between
// top-levels made by another client, as a host makes them.
#include "platform/webhost/window_map_watcher.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "tests/platform/web_test_support.h"
#include "tests/platform/x11_test_windows.h"

namespace {

using testsupport::HostEditorWindow;
using testsupport::RunLoopUntil;

class WindowMapWatcherTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  // Waits until the watcher has said viewable, or gives up.
  bool Becomes(bool viewable) { return RunLoopUntil([&] { return !said.empty() && said.back() == viewable; }, 3000); }

  std::vector<bool> said;
};

TEST_F(WindowMapWatcherTest, FollowsTheHostHidingAndShowingItsTopLevel) {
  HostEditorWindow host(300, 200);
  platform::WindowMapWatcher watcher(host.Id(), [&](bool viewable) { said.push_back(viewable); });
  EXPECT_TRUE(watcher.Viewable());
  host.Hide();
  ASSERT_TRUE(Becomes(false));
  EXPECT_FALSE(watcher.Viewable());
  host.Show();
  ASSERT_TRUE(Becomes(true));
  EXPECT_EQ(said, (std::vector<bool>{false, true}));
}

TEST_F(WindowMapWatcherTest, AWindowMovedIntoAHiddenTopLevelIsNotSeenUntilThatOneIsShown) {
  HostEditorWindow first(300, 200);
  HostEditorWindow second(300, 200);
  second.Hide();
  platform::WindowMapWatcher watcher(first.Id(), [&](bool viewable) { said.push_back(viewable); });
  first.MoveInto(second);
  ASSERT_TRUE(Becomes(false)) << "the new top-level was not watched";
  // The old top-level no longer counts.
  first.Hide();
  first.Show();
  RunLoopUntil([] { return false; }, 200);
  EXPECT_FALSE(watcher.Viewable());
  second.Show();
  EXPECT_TRUE(Becomes(true));
}

TEST_F(WindowMapWatcherTest, AWatchedWindowThatIsStartedHiddenIsNotViewable) {
  HostEditorWindow host(300, 200);
  host.Hide();
  platform::WindowMapWatcher watcher(host.Id(), [&](bool viewable) { said.push_back(viewable); });
  EXPECT_FALSE(watcher.Viewable());
  EXPECT_TRUE(said.empty());
}

}  // namespace
