// The bundle's editor as a Linux host opens it: the view attached to an X11
// window of the host, with a frame and run loop of the host; the page loads
// in the editor helper and a page edit reaches the host inside begin/end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/web_test_support.h"
#include "tests/vst3/vst3_host_harness.h"
#include "tests/vst3/vst3_test_plug_frame.h"

namespace {

namespace fs = std::filesystem;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;

constexpr int kPageLoadMs = 60000;

// One editor of one instance, in its own window.
struct OpenEditor {
  explicit OpenEditor(testsupport::Vst3Instance& instance) {
    view = Steinberg::owned(instance.controller->createView("editor"));
    if (!view) return;
    Steinberg::ViewRect size;
    view->getSize(&size);
    window = std::make_unique<testsupport::ForeignX11Window>(size.getWidth(), size.getHeight());
    view->setFrame(&frame);
  }
  ~OpenEditor() {
    if (!view) return;
    view->removed();
    view->setFrame(nullptr);
  }
  bool Attach() {
    return view->isPlatformTypeSupported("X11EmbedWindowID") == kResultTrue &&
           view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->Id())), "X11EmbedWindowID") ==
               kResultOk;
  }

  testsupport::TestPlugFrame frame;
  Steinberg::IPtr<Steinberg::IPlugView> view;
  std::unique_ptr<testsupport::ForeignX11Window> window;
};

// The built bundle, or an installed one the install tests name.
const char* BundlePath() {
  const char* installed = std::getenv("ORRINVALE_TEST_VST3_BUNDLE");
  return installed != nullptr ? installed : ORRINVALE_VST3_BUNDLE;
}

TEST(Vst3Editor, ThePageLoadsInTheHostsWindowAndDrawsThere) {
  testsupport::Vst3Host host;
  std::string error;
  ASSERT_TRUE(host.Load(BundlePath(), error)) << error;
  std::unique_ptr<testsupport::Vst3Instance> instance = host.Instantiate();
  ASSERT_TRUE(instance && instance->IsConnected());
  OpenEditor editor(*instance);
  ASSERT_TRUE(editor.view);
  ASSERT_TRUE(editor.window->Valid());
  ASSERT_TRUE(editor.frame.RunUntil([&] { return editor.window->ShareOfColor(0x000000) > 0.9; }, 5000))
      << "the host's window is not black before the editor";
  ASSERT_TRUE(editor.Attach());
  EXPECT_GE(editor.frame.HandlerCount(), 1);
  EXPECT_TRUE(editor.frame.RunUntil([&] { return editor.window->ShareOfColor(0x000000) < 0.5; }, kPageLoadMs))
      << "the page drew nothing in the host's window";
  EXPECT_TRUE(editor.frame.RunUntil(
      [&] { return editor.window->ShareOfColor(testsupport::kEditorPageBackground) > 0.1; }, kPageLoadMs))
      << "what is drawn is not the page beside the module";
  // A second attach after removal opens it again.
  editor.view->removed();
  EXPECT_EQ(editor.frame.TimerCount(), 0);
  ASSERT_TRUE(editor.Attach());
  EXPECT_GE(editor.frame.TimerCount(), 1);
}

// A copy of the built bundle with the stand-in page in place of the editor
// page.
fs::path BundleWithEditPage() {
  const char* scratch = std::getenv("TMPDIR");
  const fs::path copy = fs::path(scratch != nullptr ? scratch : "/tmp") / "edit-page" / "Orrinvale.vst3";
  fs::remove_all(copy);
  fs::create_directories(copy.parent_path());
  fs::copy(ORRINVALE_VST3_BUNDLE, copy, fs::copy_options::recursive);
  const fs::path web = copy / "Contents" / "x86_64-linux" / "Resources" / "web";
  fs::remove_all(web);
  fs::create_directories(web);
  fs::copy_file(EDIT_PAGE, web / "index.html");
  return copy;
}

TEST(Vst3Editor, APageEditReachesTheHostInsideBeginAndEnd) {
  testsupport::Vst3Host host;
  std::string error;
  ASSERT_TRUE(host.Load(BundleWithEditPage().string(), error)) << error;
  std::unique_ptr<testsupport::Vst3Instance> instance = host.Instantiate();
  ASSERT_TRUE(instance && instance->IsConnected());
  OpenEditor editor(*instance);
  ASSERT_TRUE(editor.view && editor.window->Valid());
  ASSERT_TRUE(editor.Attach());
  EXPECT_TRUE(editor.frame.RunUntil([&] { return editor.window->ShareOfColor(0x2e8b57) > 0.9; }, kPageLoadMs))
      << "the stand-in page did not show";
  const std::vector<std::string> expected = {"begin 0", "perform 0 0.25", "end 0"};
  EXPECT_TRUE(editor.frame.RunUntil([&] { return instance->handler.calls.size() >= expected.size(); }, kPageLoadMs))
      << "no edit came from the page";
  EXPECT_EQ(instance->handler.calls, expected);
  EXPECT_DOUBLE_EQ(instance->controller->getParamNormalized(0), 0.25);
}

}  // namespace
