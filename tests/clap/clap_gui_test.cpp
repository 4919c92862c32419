// PluginCLAP's editor extension over a test plug-in whose editor records
// its calls.
#include <limits>

#include "clap/ext/gui.h"
#include "tests/clap/clap_wrapper_fixture.h"

namespace clapharness {
namespace {

using Calls = std::vector<std::string>;

// Calls the gui extension of an initialised test plug-in straight through its function table and
// checks what came of it. Answers are read from the return values, the editor calls recorded in
// plugin_->editorCalls, the view size fields and the host's log. SetUp fetches gui_ once the
// plug-in is initialised, but leaves create to the tests, because create is the gate: set_parent,
// show, hide and set_size are refused without it. set_parent then opens the editor, and hide and
// show close and reopen it.
class ClapGuiTest : public ClapWrapperTest {
 protected:
  void SetUp() override {
    MakeInitialized();
    gui_ = &Ext<clap_plugin_gui>(CLAP_EXT_GUI);
  }
  clap_window X11(clap_xwnd id) const {
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = id;
    return window;
  }
  const clap_plugin_gui* gui_ = nullptr;
};

TEST_F(ClapGuiTest, OnlyEmbeddedX11IsSupported) {
  EXPECT_TRUE(gui_->is_api_supported(P(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui_->is_api_supported(P(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui_->is_api_supported(P(), CLAP_WINDOW_API_WIN32, false));
  EXPECT_FALSE(gui_->is_api_supported(P(), CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(gui_->is_api_supported(P(), nullptr, false));
  const char* api = nullptr;
  bool floating = true;
  EXPECT_FALSE(gui_->get_preferred_api(P(), &api, &floating));
  EXPECT_FALSE(gui_->create(P(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui_->create(P(), CLAP_WINDOW_API_WIN32, false));
  EXPECT_TRUE(gui_->can_resize(P()));  // hosts ask before create
  EXPECT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
}

TEST_F(ClapGuiTest, SetParentOpensOnceAndShowReopensAfterHide) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui_->show(P()));  // no parent yet
  const clap_window parent = X11(0x2a00007);
  ASSERT_TRUE(gui_->set_parent(P(), &parent));
  EXPECT_FALSE(gui_->show(P()));
  EXPECT_TRUE(gui_->hide(P()));
  EXPECT_TRUE(gui_->show(P()));
  EXPECT_FALSE(gui_->show(P()));
  gui_->destroy(P());
  // 44040199 is 0x2a00007 in decimal. set_parent attaches, hide detaches but keeps the parent,
  // show attaches to that same window, and destroy detaches again. The refused show calls add
  // nothing.
  EXPECT_EQ(plugin_->editorCalls, (Calls{"attach 44040199", "detach", "attach 44040199", "detach"}));
  EXPECT_FALSE(plugin_->editorOpen);
  EXPECT_EQ(plugin_->parentWindow, 0u);
  EXPECT_FALSE(gui_->show(P()));
  EXPECT_EQ(host_->Logs(), Calls{"5 host called clap_plugin_gui.show before create"});
}

TEST_F(ClapGuiTest, ParentsOfOtherApisOrNoWindowAreRefused) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  clap_window other{};
  other.api = CLAP_WINDOW_API_WIN32;
  // A usable window id leaves the foreign api as the only ground for refusal.
  other.x11 = 5;
  EXPECT_FALSE(gui_->set_parent(P(), &other));
  const clap_window none = X11(0);
  EXPECT_FALSE(gui_->set_parent(P(), &none));
  EXPECT_FALSE(gui_->set_parent(P(), nullptr));
  EXPECT_TRUE(plugin_->editorCalls.empty());
}

TEST_F(ClapGuiTest, SizesAreClampedAndTheLastSetSizeIsReported) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ASSERT_TRUE(gui_->get_size(P(), &width, &height));
  EXPECT_EQ(width, 800u);
  EXPECT_EQ(height, 600u);
  width = 100;
  height = 5000;
  EXPECT_TRUE(gui_->adjust_size(P(), &width, &height));
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(height, 1200u);
  // Clamping has to happen while the value is unsigned: as an int, UINT32_MAX would turn into -1
  // and end at the minimum 400 instead of 1600.
  width = UINT32_MAX;
  height = 700;
  EXPECT_TRUE(gui_->adjust_size(P(), &width, &height));
  EXPECT_EQ(width, 1600u);
  EXPECT_EQ(height, 700u);
  EXPECT_TRUE(gui_->set_size(P(), 1000, 700));
  ASSERT_TRUE(gui_->get_size(P(), &width, &height));
  EXPECT_EQ(width, 1000u);
  EXPECT_EQ(height, 700u);
  EXPECT_EQ(plugin_->editorCalls, Calls{"resize 1000x700"});
  clap_gui_resize_hints hints{};
  EXPECT_FALSE(gui_->get_resize_hints(P(), &hints));
}

TEST_F(ClapGuiTest, ScaleMultipliesTheUnscaledSize) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  EXPECT_TRUE(gui_->set_scale(P(), 1.5));
  EXPECT_EQ(plugin_->viewWidth, 1200);
  EXPECT_EQ(plugin_->viewHeight, 900);
  // Scaling starts from the unscaled 800x600, so 1.0 leads back to 800 and not to the 1200 that
  // 1.5 had produced.
  EXPECT_TRUE(gui_->set_scale(P(), 1.0));
  EXPECT_EQ(plugin_->viewWidth, 800);
  for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) EXPECT_FALSE(gui_->set_scale(P(), bad));
  EXPECT_EQ(plugin_->viewWidth, 800);
}

TEST_F(ClapGuiTest, CallsBeforeCreateAreRefused) {
  const clap_window parent = X11(9);
  EXPECT_FALSE(gui_->set_parent(P(), &parent));
  EXPECT_FALSE(gui_->set_size(P(), 500, 400));
  EXPECT_FALSE(gui_->hide(P()));
  gui_->destroy(P());
  EXPECT_TRUE(plugin_->editorCalls.empty());
  // One log line for each of the four refused calls, destroy included.
  EXPECT_EQ(host_->Logs().size(), 4u);
}

TEST_F(ClapGuiTest, DestroyingThePluginClosesACreatedEditor) {
  ASSERT_TRUE(gui_->create(P(), CLAP_WINDOW_API_X11, false));
  const clap_window parent = X11(3);
  ASSERT_TRUE(gui_->set_parent(P(), &parent));
  // The plug-in object does not outlive Destroy, so its closing calls are collected in this local.
  Calls seen;
  plugin_->editorCallsAfterDestroy = &seen;
  host_->Destroy();
  EXPECT_EQ(seen, Calls{"detach"});
}

}  // namespace
}  // namespace clapharness
