// The module's instance as a host shows its editor: under a display, in an
// X11 window of the harness's own, served only by the host's timers and
// descriptors; the page loads and draws, and an edit on the page reaches
// the host as gesture begin, value and gesture end. The editor helper and
// the page sit beside this test, as beside the module.
#include <gtest/gtest.h>

#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/timer-support.h"
#include "platform/host_loops/clap_posix_fd_support.h"
#include "clap/orrinvale_clap_instance.h"
#include "clap/orrinvale_descriptor.h"
#include "tests/clap/harness/event_lists.h"
#include "tests/clap/harness/strict_host.h"
#include "tests/platform/web_test_support.h"

namespace clapharness {
namespace {

constexpr int kPageTimeoutMs = 30000;

class ClapEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(Offer::Complete, Offer::Complete); }
  void Make(Offer timers, Offer fds) {
    HostOptions options;
    options.timerSupport = timers;
    options.posixFdSupport = fds;
    host_ = std::make_unique<StrictHost>(options);
    host_->CreateWith([this](const clap_host* clapHost) {
      instance_ = new plugkit::OrrinvaleClapInstance(plugkit::OrrinvaleDescriptor(), clapHost);
      return instance_->plugin->ClapPlugin();
    });
    ASSERT_TRUE(host_->Init());
    gui_ = host_->PluginExtension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui_, nullptr);
  }
  void TearDown() override {
    if (host_->State() != PluginState::Destroyed) host_->Destroy();
    EXPECT_EQ(host_->Violations(), std::vector<std::string>{});
    // The instance gave back every timer and descriptor it had registered.
    EXPECT_TRUE(host_->Timers().empty());
    EXPECT_TRUE(host_->Fds().empty());
  }
  const clap_plugin* P() const { return host_->Plugin(); }
  bool Open(const testsupport::ForeignX11Window& parent) {
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.Id();
    instance_->plugin->pageLoaded = false;
    return gui_->set_parent(P(), &window) &&
           host_->RunLoopUntil([&] { return instance_->plugin->pageLoaded; }, kPageTimeoutMs);
  }

  std::unique_ptr<StrictHost> host_;
  plugkit::OrrinvaleClapInstance* instance_ = nullptr;
  const clap_plugin_gui* gui_ = nullptr;
};

TEST_F(ClapEditorTest, ThePageLoadsInTheHostsWindowAndItsEditsReachTheHost) {
  EXPECT_NE(host_->PluginExtension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT), nullptr);
  EXPECT_NE(host_->PluginExtension<clap_plugin_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
  EXPECT_FALSE(host_->Timers().empty());  // the 50 ms service timer, bound at init
  ASSERT_TRUE(gui_->is_api_supported(P(), CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ASSERT_TRUE(gui_->get_size(P(), &width, &height));
  testsupport::ForeignX11Window parent(static_cast<int>(width), static_cast<int>(height));
  ASSERT_TRUE(parent.Valid());
  ASSERT_TRUE(Open(parent)) << "the page never loaded";
  EXPECT_FALSE(gui_->show(P()));
  EXPECT_TRUE(host_->RunLoopUntil([&] { return parent.ShareOfColor(0x000000) < 0.5; }, kPageTimeoutMs))
      << "nothing drawn";

  host_->ClearCalls();
  instance_->plugin->RunScript(
      "PluginSendMsg({msg: 'BPCFUI', paramIdx: 0});"
      "PluginSendMsg({msg: 'SPVFUI', paramIdx: 0, value: 0.6});"
      "PluginSendMsg({msg: 'EPCFUI', paramIdx: 0});");
  ASSERT_TRUE(host_->RunLoopUntil([&] { return host_->CountOf("params.request_flush") >= 3; }, kPageTimeoutMs));
  OutputEvents out;
  host_->Flush(nullptr, out.List());
  ASSERT_EQ(out.Count(), 3u);
  EXPECT_EQ(out.At(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.At(1)->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_NEAR(out.As<clap_event_param_value>(1).value, 0.6, 1e-9);
  EXPECT_EQ(out.At(2)->type, CLAP_EVENT_PARAM_GESTURE_END);
  double value = 0;
  ASSERT_TRUE(host_->PluginExtension<clap_plugin_params>(CLAP_EXT_PARAMS)->get_value(P(), 0, &value));
  EXPECT_NEAR(value, 0.6, 1e-9);

  // Hidden and shown again, the editor opens anew in the same window.
  EXPECT_TRUE(gui_->hide(P()));
  instance_->plugin->pageLoaded = false;
  EXPECT_TRUE(gui_->show(P()));
  EXPECT_TRUE(host_->RunLoopUntil([&] { return instance_->plugin->pageLoaded; }, kPageTimeoutMs));
  gui_->destroy(P());
}

TEST_F(ClapEditorTest, DestroyingThePluginWithItsEditorOpenGivesBackTheHostsTimersAndDescriptors) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  testsupport::ForeignX11Window parent(800, 450);
  ASSERT_TRUE(Open(parent));
  EXPECT_FALSE(host_->Fds().empty());
  host_->Destroy();
}

// Without timers the editor still loads over the host's descriptors, but
// nothing ticks: no idle tick, so no visualizers, no host values shown, no
// dialogs. With neither there is no editor at all.
TEST_F(ClapEditorTest, AHostWithoutTimersOrDescriptors) {
  host_->Destroy();
  Make(Offer::Absent, Offer::Complete);
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  testsupport::ForeignX11Window parent(800, 450);
  EXPECT_TRUE(Open(parent));
  EXPECT_TRUE(host_->Timers().empty());
  gui_->destroy(P());
  host_->Destroy();
  EXPECT_EQ(host_->Violations(), std::vector<std::string>{});

  Make(Offer::Absent, Offer::Absent);
  EXPECT_FALSE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  EXPECT_EQ(host_->Logs(), std::vector<std::string>{
                               "2 no editor: the host offers neither clap.timer-support nor clap.posix-fd-support"});
}

}  // namespace
}  // namespace clapharness
