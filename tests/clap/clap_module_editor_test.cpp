// Orrinvale.clap as a host loads it, showing its editor under a display in
// a window of the harness: the helper and the page beside the module draw
// into it, served by the host's timers and descriptors alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "clap/ext/gui.h"
#include "clap/plugin-factory.h"
#include "tests/clap/harness/clap_module.h"
#include "tests/clap/harness/strict_host.h"
#include "tests/platform/web_test_support.h"

namespace clapharness {
namespace {

// The built module, or an installed one the install tests name.
const char* ModulePath() {
  const char* installed = std::getenv("ORRINVALE_TEST_CLAP_MODULE");
  return installed != nullptr ? installed : ORRINVALE_CLAP_PATH;
}

TEST(ClapModuleEditorTest, TheModulesEditorDrawsInTheHostsWindow) {
  ClapModule module(ModulePath());
  ASSERT_NE(module.Entry(), nullptr) << module.Error();
  ASSERT_TRUE(module.Entry()->init(ModulePath()));
  const auto* factory =
      static_cast<const clap_plugin_factory*>(module.Entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
  {
    HostOptions options;
    options.timerSupport = Offer::Complete;
    options.posixFdSupport = Offer::Complete;
    StrictHost host(options);
    ASSERT_NE(host.Create(*factory, "com.BRACKENFELL.Orrinvale"), nullptr);
    ASSERT_TRUE(host.Init());
    const auto* gui = host.PluginExtension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(host.Plugin(), CLAP_WINDOW_API_X11, false));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(gui->get_size(host.Plugin(), &width, &height));
    testsupport::ForeignX11Window parent(static_cast<int>(width), static_cast<int>(height));
    ASSERT_TRUE(parent.Valid());
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.Id();
    ASSERT_TRUE(gui->set_parent(host.Plugin(), &window));
    EXPECT_TRUE(host.RunLoopUntil([&] { return parent.ShareOfColor(0x000000) < 0.5; }, 30000)) << "nothing drawn";
    EXPECT_TRUE(host.RunLoopUntil(
        [&] { return parent.ShareOfColor(testsupport::kEditorPageBackground) > 0.1; }, 30000))
        << "what is drawn is not the page beside the module";
    gui->destroy(host.Plugin());
    host.Destroy();
    EXPECT_EQ(host.Violations(), std::vector<std::string>{});
    EXPECT_TRUE(host.Timers().empty());
    EXPECT_TRUE(host.Fds().empty());
  }
  module.Entry()->deinit();
}

}  // namespace
}  // namespace clapharness
