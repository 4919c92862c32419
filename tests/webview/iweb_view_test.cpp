/*
 * Checks what a web view answers by default and what it passes on. Without a factory it has no
 * host, and scripts and bounds go nowhere; with one, calls reach the recording host in order.
 */
#include "webview/iweb_view.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/webview/recording_web_view_host.h"

namespace plugkit {
namespace {

TEST(IWebView, DefaultHooks) {
  IWebView view;
  EXPECT_TRUE(view.AllowNavigation("https://example.invalid/"));
  EXPECT_FALSE(view.AllowDownloadType("application/octet-stream"));
  // The default hook must leave the caller's path as it was.
  std::string path = "kept";
  view.ChooseDownloadPath("scene.orrinvale", path);
  EXPECT_EQ(path, "kept");
  EXPECT_FALSE(view.allowDevTools);
  EXPECT_EQ(view.Host(), nullptr) << "made without a factory";
  view.RunScript("dropped");
  view.UpdateBounds(0, 0, 10, 10, 1);
}

TEST(IWebView, ForwardsScriptsAndBoundsToItsHost) {
  testsupport::RecordingHostFactory hosts;
  IWebView view(hosts.Factory());
  ASSERT_EQ(view.Host(), hosts.last);
  // The recording host drops scripts until it has a view, so this must come first.
  hosts.last->CreateView(42);

  view.RunScript("a()");
  view.RunScript("b()", [](const char*) {});
  view.UpdateBounds(1, 2, 300, 400, 1.5f);

  using B = testsupport::RecordingWebViewHost::Bounds;
  EXPECT_EQ(hosts.last->scripts, (std::vector<std::string>{"a()", "b()"}));
  EXPECT_EQ(hosts.last->scriptHadCompletion, (std::vector<bool>{false, true}));
  EXPECT_EQ(hosts.last->bounds, (std::vector<B>{{1, 2, 300, 400, 1.5f}}));
}

}  // namespace
}  // namespace plugkit
