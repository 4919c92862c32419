// Orrinvale.clap's editor made and unmade through the dlopened module in
// the orders hosts call it, each once with the host's loop never served
// (nothing the helper answered has been read when the plug-in goes) and
// once served between the calls. Built with AddressSanitizer: a read of
// freed memory in destroy ends the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clap/ext/gui.h"
#include "clap/plugin-factory.h"
#include "tests/clap/harness/clap_module.h"
#include "tests/clap/harness/strict_host.h"
#include "tests/platform/web_test_support.h"

namespace clapharness {
namespace {

enum class Step { Create, SetParent, Show, Hide, DestroyGui };

struct TeardownCase {
  const char* name;
  std::vector<Step> steps;
};

const TeardownCase kCases[] = {
    {"ShownHiddenShownThenDestroyed",
     {Step::Create, Step::SetParent, Step::Show, Step::Hide, Step::Show, Step::DestroyGui}},
    {"ReopenedThenDestroyed",
     {Step::Create, Step::SetParent, Step::DestroyGui, Step::Create, Step::SetParent, Step::Show, Step::DestroyGui}},
    {"CreatedWithoutParent", {Step::Create, Step::DestroyGui}},
    {"PluginDestroyedWithItsEditorOpen", {Step::Create, Step::SetParent, Step::Show}},
};

// How long the host serves its loop after each call, when it does.
constexpr int kServeMs = 300;

class ClapModuleTeardownTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_NE(module_.Entry(), nullptr) << module_.Error();
    ASSERT_TRUE(module_.Entry()->init(ORRINVALE_CLAP_PATH));
    factory_ = static_cast<const clap_plugin_factory*>(module_.Entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    if (factory_ != nullptr) module_.Entry()->deinit();
  }

  static HostOptions LoopOptions() {
    HostOptions options;
    options.timerSupport = Offer::Complete;
    options.posixFdSupport = Offer::Complete;
    return options;
  }

  // Runs steps on one instance, then destroys it as it is.
  void Run(StrictHost& host, const std::vector<Step>& steps, platform::NativeWindow parent) {
    const bool served = GetParam();
    const auto* gui = host.PluginExtension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    for (const Step step : steps) {
      switch (step) {
        case Step::Create: ASSERT_TRUE(gui->create(host.Plugin(), CLAP_WINDOW_API_X11, false)); break;
        case Step::SetParent: ASSERT_TRUE(gui->set_parent(host.Plugin(), &window)); break;
        case Step::Show: gui->show(host.Plugin()); break;
        case Step::Hide: gui->hide(host.Plugin()); break;
        case Step::DestroyGui: gui->destroy(host.Plugin()); break;
      }
      if (served) host.RunLoopUntil([] { return false; }, kServeMs);
    }
  }

  ClapModule module_{ORRINVALE_CLAP_PATH};
  const clap_plugin_factory* factory_ = nullptr;
};

TEST_P(ClapModuleTeardownTest, EveryOrderOfEditorCallsEndsCleanly) {
  testsupport::ForeignX11Window parent(1328, 747);
  ASSERT_TRUE(parent.Valid());
  for (const TeardownCase& order : kCases) {
    SCOPED_TRACE(order.name);
    StrictHost host(LoopOptions());
    ASSERT_NE(host.Create(*factory_, "com.BRACKENFELL.Orrinvale"), nullptr);
    ASSERT_TRUE(host.Init());
    Run(host, order.steps, parent.Id());
    host.Destroy();
    EXPECT_TRUE(host.Timers().empty());
    EXPECT_TRUE(host.Fds().empty());
  }
}

// Two instances of the module share its helper; the first made goes first.
TEST_P(ClapModuleTeardownTest, TwoInstancesEndInTheOrderTheyWereMade) {
  testsupport::ForeignX11Window firstParent(1328, 747);
  testsupport::ForeignX11Window secondParent(1328, 747);
  ASSERT_TRUE(firstParent.Valid() && secondParent.Valid());
  const std::vector<Step> open = {Step::Create, Step::SetParent, Step::Show};
  StrictHost first(LoopOptions());
  StrictHost second(LoopOptions());
  ASSERT_NE(first.Create(*factory_, "com.BRACKENFELL.Orrinvale"), nullptr);
  ASSERT_TRUE(first.Init());
  ASSERT_NE(second.Create(*factory_, "com.BRACKENFELL.Orrinvale"), nullptr);
  ASSERT_TRUE(second.Init());
  Run(first, open, firstParent.Id());
  Run(second, open, secondParent.Id());
  first.Destroy();
  if (GetParam()) second.RunLoopUntil([] { return false; }, kServeMs);
  second.Destroy();
}

INSTANTIATE_TEST_SUITE_P(HostLoop, ClapModuleTeardownTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Served" : "NeverServed");
                         });

}  // namespace
}  // namespace clapharness
