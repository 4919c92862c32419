// The editor view: platform type, attaching to the host's X11 window, sizes
// and their limits, content scale, and the host's keys as key strokes.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_loops/vst3_run_loop_scheduler.h"
#include "tests/vst3/vst3_test_plug_frame.h"
#include "tests/webview/recording_web_view_host.h"
#include "vst3/plugin_vst3_view.h"
#include "vst3/us_key_layout.h"
#include "vst3/vst3_key_mapping.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::ViewRect;
using testsupport::Vst3TestPlugin;

// A host frame that records the resize requests of its view.
class RecordingPlugFrame : public Steinberg::IPlugFrame {
 public:
  // The recorder only notes the request and never calls onSize back, so a size change seen after
  // it comes from the view itself.
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, ViewRect* newSize) override {
    resized.push_back(std::to_string(newSize->getWidth()) + "x" + std::to_string(newSize->getHeight()));
    views.push_back(view);
    return kResultOk;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  // Fixed counts, because the frame lives on the stack of a test and no reference may delete it. A
  // view that outlives the frame must therefore be given setFrame(nullptr) first.
  Steinberg::uint32 PLUGIN_API addRef() override { return 2; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  std::vector<std::string> resized;
  std::vector<Steinberg::IPlugView*> views;
};

// Members are destroyed in reverse order: the view goes before its plugin, and the plugin before
// the hosts, whose factory points back at them. Keep this order when adding members.
class EditorView : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use the view without a
  // null check.
  void SetUp() override { ASSERT_TRUE(view); }

  // Gives origin and extent as one text, such as "0,0 800x600", so that a single comparison covers
  // all four edges.
  std::string Size() {
    ViewRect rect;
    EXPECT_EQ(view->getSize(&rect), kResultOk);
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.getWidth()) + "x" +
           std::to_string(rect.getHeight());
  }

  static plugkit::InstanceContext WithHosts(testsupport::RecordingHostFactory& hosts) {
    plugkit::InstanceContext context;
    context.webViewHostFactory = hosts.Factory();
    return context;
  }

  testsupport::RecordingHostFactory hosts;
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(new Vst3TestPlugin(
      Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false), WithHosts(hosts)));
  // createView hands over one reference, which owned() adopts without adding another.
  IPtr<Steinberg::IPlugView> view = Steinberg::owned(plugin->createView("editor"));
};

TEST_F(EditorView, TakesOnlyX11WindowsAndAttachesTheEditorThere) {
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);

  // A window type the view does not support is still answered with kResultOk. The host object then
  // exists, but no view was created in it, so createdIn stays empty.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x1234}), "HWND"), kResultOk);
  ASSERT_NE(hosts.last, nullptr);
  EXPECT_TRUE(hosts.last->createdIn.empty());
  view->removed();

  // The pointer argument is not an address: its value is the window ID itself, and it must reach
  // CreateView unchanged.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x2a00007}), "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(hosts.last->createdIn, std::vector<platform::NativeWindow>{0x2a00007});
  EXPECT_TRUE(hosts.last->HasView());
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_FALSE(hosts.last->HasView());
}

TEST_F(EditorView, TheSizeTheHostSetsIsTheOneItGetsBack) {
  EXPECT_EQ(Size(), "0,0 800x600");
  EXPECT_EQ(view->canResize(), kResultTrue);
  // Only the extent is kept: 1010 - 10 = 1000 wide and 720 - 20 = 700 high. The offset 10,20 is
  // dropped, and getSize reports the origin 0,0.
  ViewRect rect(10, 20, 1010, 720);
  EXPECT_EQ(view->onSize(&rect), kResultOk);
  EXPECT_EQ(Size(), "0,0 1000x700");
  EXPECT_EQ(view->onSize(nullptr), kResultFalse);
  EXPECT_EQ(view->getSize(nullptr), kResultFalse);
}

TEST_F(EditorView, SizesOutsideTheLimitsAreClampedInPlace) {
  // The cases put the width between 400 and 1600 and the height between 300 and 1200, each side on
  // its own. Left and top stay put while right and bottom move: 2000 wide from left 5 becomes
  // right = 5 + 1600 = 1605, and the height of 500 is left alone. The last case is within the
  // limits and comes back unchanged.
  const struct {
    ViewRect proposed;
    ViewRect expected;
  } cases[] = {
      {{5, 7, 5 + 2000, 7 + 500}, {5, 7, 5 + 1600, 7 + 500}},
      {{0, 0, 100, 100}, {0, 0, 400, 300}},
      {{0, 0, 900, 5000}, {0, 0, 900, 1200}},
      {{3, 3, 3 + 1000, 3 + 800}, {3, 3, 3 + 1000, 3 + 800}},
  };
  for (const auto& c : cases) {
    // A copy, since checkSizeConstraint writes its answer into the rectangle it is given.
    ViewRect rect = c.proposed;
    EXPECT_EQ(view->checkSizeConstraint(&rect), kResultOk);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
}

TEST_F(EditorView, AHostThatMayNotResizeIsRefused) {
  // The view already exists at this point, so it has to ask the plugin on each call rather than
  // remember the answer from its creation.
  plugin->hostCanResize = false;
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect rect(0, 0, 1000, 700);
  EXPECT_EQ(view->onSize(&rect), kResultFalse);
  EXPECT_EQ(Size(), "0,0 800x600");
}

TEST_F(EditorView, ThePageAsksTheHostFrameForANewSize) {
  RecordingPlugFrame frame;
  view->setFrame(&frame);
  // The second call asks for the size the view already has. It succeeds too, but the frame must
  // see one request only, otherwise a page repeating its size would keep the host busy.
  EXPECT_TRUE(plugin->ResizeHostWindow(1200, 675));
  EXPECT_TRUE(plugin->ResizeHostWindow(1200, 675));
  EXPECT_EQ(frame.resized, std::vector<std::string>{"1200x675"});
  EXPECT_EQ(frame.views, std::vector<Steinberg::IPlugView*>{view.get()});
  // The new size holds although the recording frame never called onSize.
  EXPECT_EQ(Size(), "0,0 1200x675");
  // The frame is a local and the view belongs to the fixture, which is destroyed later, so the
  // pointer is taken back here.
  view->setFrame(nullptr);
}

TEST_F(EditorView, ContentScaleScalesTheEditor) {
  IPtr<Steinberg::IPlugViewContentScaleSupport> scale(
      Steinberg::FUnknownPtr<Steinberg::IPlugViewContentScaleSupport>(view.get()));
  ASSERT_TRUE(scale);
  // The factor applies to both sides of the default size: 800 * 1.5 = 1200 and 600 * 1.5 = 900.
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultOk);
  EXPECT_EQ(Size(), "0,0 1200x900");
}

TEST(EditorViewWithoutEditor, AnswersFalse) {
  plugkit::PluginConfig config = Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false);
  config.hasEditor = false;
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(new Vst3TestPlugin(config));
  // The view is built directly, without createView, so that its own answers are tested for a
  // plugin configured without an editor.
  IPtr<PluginVST3View<plugkit::PluginVST3>> view = Steinberg::owned(new PluginVST3View<plugkit::PluginVST3>(plugin));
  ViewRect rect;
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{7}), "X11EmbedWindowID"), kResultFalse);
  EXPECT_EQ(view->getSize(&rect), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultFalse);
  // removed() succeeds even though attached() was refused just before.
  EXPECT_EQ(view->removed(), kResultOk);
}

// The instance's scheduler over the host's run loops: the frame's while a
// view is attached, the host context's otherwise when it offers one.
class RunLoops : public ::testing::Test {
 protected:
  static plugkit::InstanceContext WithScheduler(platform::Vst3RunLoopScheduler& scheduler) {
    plugkit::InstanceContext context;
    context.services.uiScheduler = &scheduler;
    return context;
  }
  void SetUp() override { plugin->KeepInstanceServices(nullptr, &scheduler); }
  // Runs the given loop until the plugin has ticked count more times than at the call, so earlier
  // ticks do not help. Returns false when the timeout passes first.
  bool Ticks(testsupport::TestPlugFrame& loop, int count, int timeoutMs = 2000) {
    const int until = plugin->idleTicks + count;
    return loop.RunUntil([&] { return plugin->idleTicks >= until; }, timeoutMs);
  }

  // Declared before the plugin, which holds its address, and so destroyed after it. The frame
  // comes last and goes first, so each test must detach its view from the frame before it ends.
  platform::Vst3RunLoopScheduler scheduler;
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(new Vst3TestPlugin(
      Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false), WithScheduler(scheduler)));
  testsupport::TestPlugFrame frame;
};

TEST_F(RunLoops, WithoutAHostLoopTheTimerTicksWhileAViewIsAttached) {
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  EXPECT_EQ(frame.TimerCount(), 0);
  IPtr<Steinberg::IPlugView> view = Steinberg::owned(plugin->createView("editor"));
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID"), kResultOk);
  EXPECT_GE(frame.TimerCount(), 1);
  EXPECT_TRUE(Ticks(frame, 3));
  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(frame.TimerCount(), 0);
  EXPECT_EQ(frame.HandlerCount(), 0);
  const int ticks = plugin->idleTicks;
  // The frame is run for 200 ms without a timer. A tick arriving here would mean that something
  // still drives the plugin after removed().
  EXPECT_FALSE(Ticks(frame, 1, 200));
  EXPECT_EQ(plugin->idleTicks, ticks);
  view->setFrame(nullptr);
  plugin->terminate();
}

TEST_F(RunLoops, AHostContextLoopKeepsTheTimerTickingWithoutAView) {
  testsupport::TestPlugFrame contextLoop;
  // The cast hands over the run loop side of an object that also serves as a plug frame.
  ASSERT_EQ(plugin->initialize(static_cast<Steinberg::Linux::IRunLoop*>(&contextLoop)), kResultOk);
  EXPECT_GE(contextLoop.TimerCount(), 1);
  EXPECT_TRUE(Ticks(contextLoop, 2));

  IPtr<Steinberg::IPlugView> view = Steinberg::owned(plugin->createView("editor"));
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID"), kResultOk);
  // The timer moves to the frame's loop instead of running on both, which would tick the plugin
  // twice as often.
  EXPECT_EQ(contextLoop.TimerCount(), 0);
  EXPECT_TRUE(Ticks(frame, 2));
  view->removed();
  EXPECT_EQ(frame.TimerCount(), 0);
  // After removed() the timer is back on the context's loop without a new initialize().
  EXPECT_TRUE(Ticks(contextLoop, 2));
  view->setFrame(nullptr);
  plugin->terminate();
  // contextLoop is a local that dies before the plugin, so terminate() has to leave no timer on
  // it.
  EXPECT_EQ(contextLoop.TimerCount(), 0);
}

TEST_F(RunLoops, AViewReleasedWhileAttachedLeavesNoLoopBehind) {
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  // A raw pointer, because giving up the reference is the step under test: release() comes without
  // a removed() before it, and must still unbind the loop.
  Steinberg::IPlugView* view = plugin->createView("editor");
  view->setFrame(&frame);
  view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID");
  EXPECT_GE(frame.TimerCount(), 1);
  view->release();
  EXPECT_EQ(frame.TimerCount(), 0);
  EXPECT_EQ(scheduler.BoundRunLoop(), nullptr);
  plugin->terminate();
}

// One key event of the host and the stroke expected from it. In the cases modifier bit 1 means
// shift, 2 alt and 4 ctrl, so 6 sets alt and ctrl.
struct KeyCase {
  Steinberg::char16 character;
  Steinberg::int16 keyCode;
  Steinberg::int16 modifiers;
  int virtualKey;
  const char* text;
  bool shift, alt, ctrl;
};

TEST(KeyStrokeFromVST3Key, CharactersNamedKeysAndAsciiCodes) {
  // A character wins over the key code: '=' with code 57 gives 0xBB. Bit 0x100 in virtualKey tells
  // that the character needs shift on the layout, whatever the modifiers say: ')' without any
  // gives 0x130. Codes 129 and 145 are ASCII moved up by 80, so 145 - 80 = 65 is 'A'. A character
  // without a key gives -1, a code without one 0.
  const KeyCase cases[] = {
      {u'a', 0, 0, 0x41, "a", false, false, false},   {u'A', 0, 1, 0x141, "A", true, false, false},
      {0, 40, 0, 0x70, "", false, false, false},       {0, 51, 6, 0x7B, "", false, true, true},
      {0, 145, 0, 65, "A", false, false, false},       {0, 129, 0, '1', "1", false, false, false}  ,
      {0, 7, 0, 0x20, " ", false, false, false},       {u'\u00e9', 0, 0, -1, "", false, false, false},
      {0, 4, 0, 0x0D, "", false, false, false},        {0, 19, 0, 0x0D, "", false, false, false},
      {0, 16, 0, 0x22, "", false, false, false},       {0, 24, 0, 0x60, "", false, false, false},
      {0, 39, 0, 0x6F, "", false, false, false},       {0, 54, 1, 0x10, "", true, false, false},
      {0, 56, 2, 0x12, "", false, true, false},        {0, 58, 0, 0, "", false, false, false},
      {0, -3, 0, 0, "", false, false, false},          {u'=', 57, 0, 0xBB, "=", false, false, false},
      {u'?', 0, 1, 0x1BF, "?", true, false, false},    {u')', 0, 0, 0x130, ")", false, false, false},
  };
  for (const KeyCase& c : cases) {
    const plugkit::KeyStroke key = plugkit::KeyStrokeFromVST3Key(c.character, c.keyCode, c.modifiers);
    EXPECT_EQ(key.virtualKey, c.virtualKey) << c.keyCode << " " << static_cast<int>(c.character);
    EXPECT_STREQ(key.utf8, c.text) << c.keyCode;
    EXPECT_EQ(key.shift, c.shift) << c.keyCode;
    EXPECT_EQ(key.alt, c.alt) << c.keyCode;
    EXPECT_EQ(key.ctrl, c.ctrl) << c.keyCode;
  }
}

TEST(UsLayoutKeyScan, EveryPrintableCharacterHasAKeyAndOthersNone) {
  // The low byte is the key and the bits above it the modifiers. Printable characters need shift
  // at most, so the upper part is 0 or 1.
  for (int c = 0x20; c < 0x7F; ++c) {
    const int scan = plugkit::UsLayoutKeyScan(static_cast<unsigned char>(c));
    EXPECT_GT(scan, 0) << c;
    EXPECT_LE(scan >> 8, 1) << c;
  }
  EXPECT_EQ(plugkit::UsLayoutKeyScan('\t'), 0x09);
  // Control characters carry 2 in the upper part: 0x20D is key 0x0D and 0x243 is key 0x43, the
  // letter C.
  EXPECT_EQ(plugkit::UsLayoutKeyScan('\n'), 0x20D);
  EXPECT_EQ(plugkit::UsLayoutKeyScan(0x03), 0x243);
  EXPECT_EQ(plugkit::UsLayoutKeyScan(0x00), -1);
  EXPECT_EQ(plugkit::UsLayoutKeyScan(0x80), -1);
  EXPECT_EQ(plugkit::UsLayoutKeyScan(0xE9), -1);
}

}  // namespace
