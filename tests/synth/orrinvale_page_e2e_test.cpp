// Orrinvale's own editor page (resources/web, copied beside this test as
// the build copies it beside every module) in a real WebKitGTK view under
// X11, with the synthesizer rendering in real time: the page loads without
// faults, builds its controls from the description, draws what the plug-in
// sends, turns drags, wheel and double-clicks into gestures, follows state
// loads, keeps its view across a reopened editor, loads samples and
// projects, and survives malformed calls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "core/iparam.h"
#include "core/state_chunk.h"
#include "platform/fake/fake_file_dialog.h"
#include "platform/fake/fake_web_services.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/glib_ui_scheduler.h"
#include "platform/linux/webkit_web_engine.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/linux/xdg_user_folders.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/platform/web_test_support.h"
#include "tests/support/audio_fixtures.h"
#include "webview/base64.h"
#include "webview/web_view2_host.h"

namespace {

using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kEditorWidth = 1328;
constexpr int kEditorHeight = 747;
constexpr int kSampleRate = 48000;
// Audio is rendered in blocks of this many milliseconds, as a host would.
constexpr int kBlockMs = 10;

std::string Base64Of(const testsupport::Bytes& bytes) {
  std::string text(plugkit::Base64EncodedSize(bytes.size()), '\0');
  plugkit::Base64Encode(bytes.data(), text.data(), static_cast<int>(bytes.size()));
  text.pop_back();
  return text;
}

testsupport::Bytes ShortWav() {
  std::vector<int16_t> pcm(4800);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(9000.0 * std::sin(0.03 * i));
  return testsupport::MakeWav16(pcm, 1, kSampleRate);
}

// Pixels that differ between two captures, within a rectangle.
long ChangedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int top,
                   int bottom) {
  long changed = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      if (std::abs(a[at] - b[at]) + std::abs(a[at + 1] - b[at + 1]) + std::abs(a[at + 2] - b[at + 2]) > 12) {
        ++changed;
      }
    }
  }
  return changed;
}

class OrrinvalePageE2eTest : public testing::Test {
 protected:
  static void TearDownTestSuite() { shared.environment.reset(); }

  void SetUp() override {
    ASSERT_TRUE(parent.Valid()) << "no X display";
    plugkit::InstanceContext context;
    context.services.userFolders = &folders;
    context.services.uiScheduler = &scheduler;
    context.services.fileDialog = &dialogs;
    context.webViewHostFactory = plugkit::MakeWebView2HostFactory(services);
    // The synthesizer loads its page as every deliverable does: from
    // Resources/web beside its own module, here this test program.
    synth = std::make_unique<Orrinvale>(context);
    synth->sampleRate = kSampleRate;
    synth->ResetAudioState();
    synth->AnnounceAllParams(plugkit::ChangeOrigin::Reset);
    synth->viewWidth = kEditorWidth;
    synth->viewHeight = kEditorHeight;
  }
  void TearDown() override {
    StopSound();
    synth.reset();
  }

  // Attaches the editor and waits until the page has built its controls.
  // (pageLoaded stays set from an earlier load, so it tells nothing here.)
  bool Open() {
    synth->AttachEditor(parent.Id());
    return ControlsBuilt();
  }
  bool ControlsBuilt() {
    return RunLoopUntil([&] { return synth->Host()->HasView(); }, 10000) &&
           RunLoopUntil([&] { return Number("document.querySelectorAll('[data-param]').length") == 55; }, 10000);
  }

  // Renders audio in real time from the run loop, as a host's audio thread
  // would, so the idle tick has spectrum, scope and grains to send.
  void StartSound() {
    sound = g_timeout_add(
        kBlockMs,
        [](gpointer self) -> gboolean {
          auto* test = static_cast<OrrinvalePageE2eTest*>(self);
          test->synth->ProcessBlock(nullptr, 0, kSampleRate * kBlockMs / 1000);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  void StopSound() {
    if (sound) g_source_remove(sound);
    sound = 0;
  }

  // A drone on both channels, with a sample for the grains loaded from a
  // file, as the open-sample dialog loads it.
  void MakeItAudible() {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "drone.wav";
    const testsupport::Bytes wav = ShortWav();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    synth->LoadSampleFile(file.string().c_str());
    ASSERT_EQ(synth->samplePath, file.string());
    for (const auto& [index, position] : {std::pair{kParamVolume, 0.7}, {kParamCh2Volume, 0.6}, {kParamDetune, 0.4}}) {
      synth->SetParamFromView(index, position);
      synth->RunScript(("SPVFD(" + std::to_string(index) + ", " + std::to_string(position) + ")").c_str());
    }
  }

  std::string Evaluate(const std::string& script) {
    std::string result = "(no completion)";
    bool finished = false;
    synth->RunScript(script.c_str(), [&](const char* json) {
      result = json;
      finished = true;
    });
    RunLoopUntil([&] { return finished; });
    return result;
  }
  Json EvaluateJson(const std::string& script) { return Json::parse(Evaluate(script), nullptr, false); }
  double Number(const std::string& script) {
    const Json value = EvaluateJson(script);
    return value.is_number() ? value.get<double>() : NAN;
  }
  std::string Text(const std::string& script) {
    const Json value = EvaluateJson(script);
    return value.is_string() ? value.get<std::string>() : std::string("(not a text)");
  }
  Json Stats() { return EvaluateJson("PageStats()"); }
  double FramesDrawn() {
    const Json stats = Stats();
    return stats.is_object() ? stats.value("frames", NAN) : NAN;
  }
  Json Faults() { return EvaluateJson("PageFaults()"); }

  // The events the host got since the last call.
  std::vector<std::string> TakeHostEvents() {
    std::vector<std::string> events;
    events.swap(synth->events);
    return events;
  }

  // The window as a PNG beside the test program, for a person to look at:
  // orrinvale_page_<name>_x<display scale>.png.
  void WriteScreenshot(const std::string& name, std::vector<std::uint8_t> rgb = {}) {
    if (rgb.empty()) rgb = parent.CaptureRgb();
    ASSERT_FALSE(rgb.empty());
    const std::string path = std::string(ORRINVALE_PAGE_SCREENSHOT_DIR) + "/orrinvale_page_" + name + "_x" +
                             std::to_string(static_cast<int>(Number("devicePixelRatio"))) + ".png";
    ASSERT_EQ(stbi_write_png(path.c_str(), parent.Width(), parent.Height(), 3, rgb.data(), parent.Width() * 3), 1);
    std::printf("[figures] screenshot: %s\n", path.c_str());
  }

  std::string ControlValue(int paramIdx) {
    return Text("document.querySelector('[data-param=\"" + std::to_string(paramIdx) +
                "\"] [role=slider]').getAttribute('aria-valuetext')");
  }

  static inline platform::XdgUserFolders folders;
  static inline platform::GlibUiScheduler scheduler;
  static inline platform::WebKitWebEngine engine;
  static inline plugkit::SharedEnvironment shared;
  static inline platform::X11WindowMetrics metrics;
  static inline platform::FakeShell shell;
  static inline platform::GioNetworkStatus network;
  static inline plugkit::WebView2HostServices services{engine, shared, folders, metrics, shell, network};
  testsupport::ForeignX11Window parent{kEditorWidth, kEditorHeight};
  platform::FakeFileDialog dialogs;
  std::unique_ptr<Orrinvale> synth;
  guint sound = 0;
};

TEST_F(OrrinvalePageE2eTest, ThePageBuildsItsControlsAndDrawsWhatThePlugInSends) {
  const Clock::time_point attached = Clock::now();
  synth->AttachEditor(parent.Id());
  // The window is black until the page shows.
  ASSERT_TRUE(RunLoopUntil([&] { return parent.ShareOfColor(0x000000) < 0.5; }, 10000)) << "nothing was painted";
  const double paintedMs = std::chrono::duration<double, std::milli>(Clock::now() - attached).count();
  ASSERT_TRUE(ControlsBuilt()) << "the page never built its controls";

  // One control per parameter, each showing the plug-in's value.
  EXPECT_EQ(Number("document.querySelectorAll('.knob').length"), 18);
  EXPECT_EQ(Number("document.querySelectorAll('.slider').length"), 29);
  EXPECT_EQ(Number("document.querySelectorAll('[role=switch][data-param]').length"), 6);
  EXPECT_EQ(Number("document.querySelectorAll('[role=radiogroup]').length"), 2);
  EXPECT_EQ(ControlValue(kParamRoot), "110.0 Hz");
  EXPECT_EQ(ControlValue(kParamCh2Duration), "120 ms");
  EXPECT_EQ(Text("document.querySelector('[data-param=\"2\"] [aria-checked=true]').textContent"), "Major");
  EXPECT_EQ(Text("document.getElementById('version').textContent"), "v1.0.8");

  MakeItAudible();
  StartSound();
  ASSERT_TRUE(RunLoopUntil([&] { return Text("document.getElementById('sample-name').textContent") == "drone.wav"; }));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        const Json stats = Stats();
        return stats["spectrumPackets"] > 20 && stats["scopeWindows"] > 10 && stats["grainReports"] > 0 &&
               stats["level"] > 0.05;
      },
      8000))
      << Stats().dump();
  RunLoopFor(1500);  // the spectrum settles and the trails build up

  // The scene changes from frame to frame: compared over a quarter second
  // and at least four frames, however few a loaded machine draws in it.
  const std::vector<std::uint8_t> first = parent.CaptureRgb();
  const double framesAtFirst = FramesDrawn();
  RunLoopFor(250);
  ASSERT_TRUE(RunLoopUntil([&] { return FramesDrawn() >= framesAtFirst + 4; })) << "drawing stopped";
  const std::vector<std::uint8_t> second = parent.CaptureRgb();
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  const long changed = ChangedPixels(first, second, kEditorWidth, 80, 400);
  EXPECT_GT(changed, 2000) << "the visualizers did not move";
  WriteScreenshot("default", second);

  const Json stats = Stats();
  std::printf("[figures] editor attached to first painted frame in the window: %.0f ms; page's navigation start to "
              "its first drawn frame: %.0f ms\n",
              paintedMs, stats["firstFrameMs"].get<double>());
  EXPECT_EQ(Faults(), Json::array());
}

TEST_F(OrrinvalePageE2eTest, ADragAWheelAndADoubleClickEachSendOneGesture) {
  ASSERT_TRUE(Open());
  TakeHostEvents();

  // A synthetic drag on the Detune knob: 50 pixels up in five moves.
  const std::string drag = R"JS((function() {
    const knob = document.querySelector('[data-param="3"] .knob');
    const r = knob.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const event = (type, dy, buttons) => new PointerEvent(type, {bubbles: true, cancelable: true, pointerId: 7,
        pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: y + dy});
    knob.dispatchEvent(event('pointerdown', 0, 1));
    for (let i = 1; i <= 5; ++i) knob.dispatchEvent(event('pointermove', -10 * i, 1));
    knob.dispatchEvent(event('pointerup', -50, 0));
  })())JS";
  Evaluate(drag);
  ASSERT_TRUE(RunLoopUntil([&] { return !synth->events.empty() && synth->events.back() == "end 3"; }));
  std::vector<std::string> events = TakeHostEvents();
  ASSERT_EQ(events.size(), 7u) << testing::PrintToString(events);
  EXPECT_EQ(events.front(), "begin 3");
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(events[i].rfind("report 3 ", 0), 0u) << events[i];
  const plugkit::IParam& detune = *synth->params[kParamDetune];
  EXPECT_NEAR(detune.value.load(), 30.0 + 50.0 / 220.0 * 100.0, 0.01);
  EXPECT_EQ(ControlValue(kParamDetune), "52.7 %");

  // Two wheel notches down on Root: one gesture of two steps.
  Evaluate(R"JS((function() {
    const knob = document.querySelector('[data-param="1"] .knob');
    for (let i = 0; i < 2; ++i) knob.dispatchEvent(new WheelEvent('wheel', {bubbles: true, cancelable: true, deltaY: 53}));
  })())JS");
  ASSERT_TRUE(RunLoopUntil([&] { return !synth->events.empty() && synth->events.back() == "end 1"; }, 3000));
  events = TakeHostEvents();
  ASSERT_EQ(events.size(), 4u) << testing::PrintToString(events);
  EXPECT_EQ(events.front(), "begin 1");
  const plugkit::IParam& root = *synth->params[kParamRoot];
  EXPECT_NEAR(root.Normalize(root.value.load()), root.Normalize(110.0) - 0.02, 1e-6);

  // A double-click takes Detune back to its default.
  Evaluate("document.querySelector('[data-param=\"3\"] .knob').dispatchEvent(new MouseEvent('dblclick', "
           "{bubbles: true, cancelable: true}))");
  ASSERT_TRUE(RunLoopUntil([&] { return !synth->events.empty() && synth->events.back() == "end 3"; }));
  EXPECT_EQ(TakeHostEvents(), (std::vector<std::string>{"begin 3", "report 3 0.3", "end 3"}));
  EXPECT_EQ(detune.value.load(), 30.0);
  EXPECT_EQ(Faults(), Json::array());
}

TEST_F(OrrinvalePageE2eTest, AStateLoadMovesTheControlsAndAReopenedEditorKeepsTheView) {
  ASSERT_TRUE(Open());

  // The page stores its view when the user opens the visualizer panel.
  Evaluate("document.getElementById('toggle-visuals').click()");
  ASSERT_TRUE(RunLoopUntil([&] { return synth->pageState.find("\"visualsOpen\":true") != std::string::npos; }));

  // A state with other values and another view, loaded as a host does.
  plugkit::IParam& detune = *synth->params[kParamDetune];
  plugkit::IParam& chord = *synth->params[kParamChord];
  plugkit::IParam& hue = *synth->params[44];  // "CH2 Hue", a visualizer parameter
  detune.Store(80.0);
  chord.Store(3.0);
  hue.Store(270.0);
  const std::string savedPageState = synth->pageState;
  synth->pageState = R"({"v":1,"visualsOpen":true,"tab":"scope","deckHidden":false,"sampleName":"drone.wav"})";
  plugkit::StateChunk chunk;
  ASSERT_TRUE(synth->SaveState(chunk));
  detune.Store(10.0);
  chord.Store(0.0);
  hue.Store(32.0);
  synth->pageState = savedPageState;
  ASSERT_EQ(synth->LoadState(chunk, 0), chunk.Size());

  ASSERT_TRUE(RunLoopUntil([&] { return ControlValue(kParamDetune) == "80.0 %"; })) << ControlValue(kParamDetune);
  EXPECT_EQ(Text("document.querySelector('[data-param=\"2\"] [aria-checked=true]').textContent"), "Add10");
  EXPECT_EQ(ControlValue(44), "270°");
  EXPECT_EQ(Text("document.querySelector('[role=tab][aria-selected=true]').textContent"), "Channel 2 scope");
  EXPECT_EQ(Text("document.getElementById('sample-name').textContent"), "drone.wav");
  EXPECT_EQ(Number("document.getElementById('visual-panel-scope').hidden ? 0 : 1"), 1);

  // Closed and opened again, the editor shows the same view.
  Evaluate("document.querySelector('#visual-tab-flow').click()");
  ASSERT_TRUE(RunLoopUntil([&] { return synth->pageState.find("\"tab\":\"flow\"") != std::string::npos; }));
  synth->DetachEditor();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(RunLoopUntil([&] {
    return Text("document.querySelector('[role=tab][aria-selected=true]').textContent") == "Channel 1 flow";
  }));
  EXPECT_EQ(Number("document.getElementById('visuals').hidden ? 0 : 1"), 1);
  EXPECT_EQ(ControlValue(kParamDetune), "80.0 %");
  EXPECT_EQ(Faults(), Json::array());
}

// Reopened while it plays, the editor's new page is still loading when the
// timer sends its feeds: a script sent then waits for the page and runs in
// it, and none fails.
TEST_F(OrrinvalePageE2eTest, AnEditorReopenedWhileItPlaysRunsInTheNewPageWhatItIsSentDuringTheLoad) {
  ASSERT_TRUE(Open());
  MakeItAudible();
  StartSound();
  for (int reopen = 0; reopen < 4; ++reopen) {
    synth->DetachEditor();
    synth->AttachEditor(parent.Id());
    // The view exists once its navigation to the page has begun.
    ASSERT_TRUE(RunLoopUntil([&] { return synth->Host()->HasView(); }, 10000));
    std::string seen;
    synth->RunScript("typeof SAMFD + ' ' + document.readyState", [&](const char* json) { seen = json; });
    ASSERT_TRUE(RunLoopUntil([&] { return !seen.empty(); }, 10000));
    EXPECT_EQ(seen, "\"function complete\"") << reopen;
    ASSERT_TRUE(ControlsBuilt()) << reopen;
    const double scopeWindows = Stats().value("scopeWindows", 0.0);
    EXPECT_TRUE(RunLoopUntil([&] { return Stats().value("scopeWindows", 0.0) > scopeWindows; })) << Stats().dump();
    EXPECT_EQ(Faults(), Json::array()) << reopen;
  }
}

TEST_F(OrrinvalePageE2eTest, SamplesAndProjectsComeByDropAndByTheCommands) {
  ASSERT_TRUE(Open());

  // A file dropped on the page loads into channel 2 and shows its name.
  const testsupport::Bytes wav = ShortWav();
  Evaluate("(function() { const bytes = Uint8Array.from(atob('" + Base64Of(wav) +
           "'), (c) => c.charCodeAt(0));"
           "const data = new DataTransfer(); data.items.add(new File([bytes], 'dropped pad.wav', {type: 'audio/wav'}));"
           "document.getElementById('stage').dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, "
           "dataTransfer: data})); })()");
  ASSERT_TRUE(RunLoopUntil([&] { return synth->sampleSlots.length[synth->sampleSlots.activeIndex.load()] == 4800; }));
  ASSERT_TRUE(RunLoopUntil([&] { return Text("document.getElementById('sample-name').textContent") == "dropped pad.wav"; }));
  EXPECT_EQ(Text("document.getElementById('sample-status').textContent"), "Loaded");

  // A file that is no audio is refused, and the page says so.
  Evaluate("(function() { const data = new DataTransfer();"
           "data.items.add(new File(['not audio'], 'notes.txt'));"
           "document.body.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: data}));"
           "})()");
  ASSERT_TRUE(RunLoopUntil(
      [&] { return Text("document.getElementById('sample-status').textContent") == "Could not load notes.txt"; }));
  EXPECT_EQ(Text("document.getElementById('sample-name').textContent"), "dropped pad.wav");

  // The open-sample command asks for the dialog; the chosen file's name shows.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "chosen drone.wav";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  Evaluate("document.getElementById('load-sample').click()");
  ASSERT_TRUE(RunLoopUntil([&] { return dialogs.OpenCount() == 1; }));
  EXPECT_FALSE(dialogs.requests.back().save);
  ASSERT_TRUE(dialogs.Choose(file.string()));
  ASSERT_TRUE(RunLoopUntil([&] { return Text("document.getElementById('sample-name').textContent") == "chosen drone.wav"; }));

  // Save, change, open: the project brings the saved value back to the page.
  const std::filesystem::path project = std::filesystem::temp_directory_path() / "scene.orrinvale";
  synth->params[kParamMovement]->Store(75.0);
  Evaluate("document.getElementById('save-project').click()");
  ASSERT_TRUE(RunLoopUntil([&] { return dialogs.OpenCount() == 1; }));
  EXPECT_TRUE(dialogs.requests.back().save);
  ASSERT_TRUE(dialogs.Choose(project.string()));
  ASSERT_TRUE(std::filesystem::exists(project));
  synth->SetParamFromView(kParamMovement, 0.1);
  Evaluate("document.getElementById('open-project').click()");
  ASSERT_TRUE(RunLoopUntil([&] { return dialogs.OpenCount() == 1; }));
  ASSERT_TRUE(dialogs.Choose(project.string()));
  ASSERT_TRUE(RunLoopUntil([&] { return ControlValue(kParamMovement) == "75.0 %"; })) << ControlValue(kParamMovement);
  EXPECT_EQ(Faults(), Json::array());
}

TEST_F(OrrinvalePageE2eTest, MalformedCallsFromThePlugInLeaveThePageWorking) {
  ASSERT_TRUE(Open());
  const std::string before = ControlValue(kParamRoot);
  Evaluate(R"JS((function() {
    SAMFD(9, 5, '!!!'); SAMFD(9, 9, 'AAAA'); SAMFD(2, 9, 'AAAAAAAAAAA='); SAMFD(1, 0, ''); SAMFD(4, 3, 12);
    SAMFD(6, 9, btoa('not a view')); SAMFD(-1, 5, btoa('{"id":"params","params":7}')); SAMFD(-1, 5, 'e30=');
    SAMFD(77, 1, 'AA=='); SAMFD(); SAMFD(null, null, null);
    SCMFD(0, 0, 4108, 'abc'); SCMFD(0, 0, 12, 'AAAAAAAAAAAAAAAA'); SCMFD('x'); SCMFD();
    SPVFD('x', 1); SPVFD(1, 'high'); SPVFD(1, NaN); SPVFD(999, 0.5); SPVFD(-1, 0.5); SPVFD();
    SCVFD(1, 2); SMMFD(144, 60, 100); SetVersionLabel(5); SetVersionLabel('x'.repeat(100));
  })())JS");
  const double framesBefore = FramesDrawn();
  EXPECT_TRUE(RunLoopUntil([&] { return FramesDrawn() > framesBefore; })) << "drawing stopped";
  EXPECT_EQ(Number("document.querySelectorAll('[data-param]').length"), 55);
  EXPECT_EQ(ControlValue(kParamRoot), before);
  EXPECT_EQ(Text("document.getElementById('version').textContent"), "v1.0.8");
  EXPECT_EQ(Faults(), Json::array());
}

// From the editor's smallest size to a large one (the largest, 3984 x 2241,
// does not fit the test's screen), at the display scale the test runs with
// (GDK_SCALE): nothing sticks out of the window, the scene keeps a share of
// it, and texts stay readable.
TEST_F(OrrinvalePageE2eTest, TheLayoutFitsFromTheSmallestEditorToALargeOne) {
  ASSERT_TRUE(Open());
  const std::string check = R"JS((function() {
    const w = innerWidth, h = innerHeight, faults = [];
    const root = document.documentElement;
    if (root.scrollWidth > w + 1 || root.scrollHeight > h + 1) faults.push('page ' + root.scrollWidth + 'x' + root.scrollHeight);
    for (const node of document.querySelectorAll('.topbar button, .topbar .sample')) {
      if (!node.offsetParent) continue;
      const r = node.getBoundingClientRect();
      if (r.right > w + 1 || r.bottom > h || r.width < 16) faults.push((node.id || node.className) + ' at ' + r.right);
    }
    const stage = document.getElementById('stage').getBoundingClientRect();
    if (stage.height < 0.25 * h) faults.push('scene ' + stage.height + ' of ' + h);
    for (const node of document.querySelectorAll('.control-name, .control-value, .btn')) {
      if (node.offsetParent && parseFloat(getComputedStyle(node).fontSize) < 9) faults.push('text ' + node.textContent);
    }
    return {w, h, scale: devicePixelRatio, faults: [...new Set(faults)].slice(0, 8)};
  })())JS";
  // Sizes in the page's pixels; the host scales the window by the display's
  // scale, so the smallest editor is 442 x 249 of them at any scale.
  const int scale = static_cast<int>(Number("devicePixelRatio"));
  ASSERT_GE(scale, 1);
  std::vector<std::pair<int, int>> sizes{{442, 249}, {700, 400}, {950, 575}};
  if (scale == 1) sizes.insert(sizes.end(), {{kEditorWidth, kEditorHeight}, {1900, 1150}});
  for (const auto& [width, height] : sizes) {
    parent.Resize(width * scale, height * scale);
    synth->HandleParentResize(width * scale, height * scale);
    ASSERT_TRUE(RunLoopUntil([&, w = width] { return Number("innerWidth") == w; })) << width;
    RunLoopFor(100);
    const Json layout = EvaluateJson(check);
    EXPECT_EQ(layout["faults"], Json::array()) << layout.dump();
    std::printf("[figures] layout at %dx%d page pixels, scale %d: %s\n", width, height, scale,
                layout["faults"].dump().c_str());
    if (width == 442) WriteScreenshot("smallest");
  }
  EXPECT_EQ(Faults(), Json::array());
}

// Not a check: the figures of drawing every visualizer for ten seconds.
TEST_F(OrrinvalePageE2eTest, FiguresOfDrawingEveryVisualizer) {
  ASSERT_TRUE(Open());
  MakeItAudible();
  StartSound();
  RunLoopFor(2000);
  const testsupport::ProcessCpuTimes start = testsupport::MeasureProcessCpuTimes();
  const double framesAtStart = Stats()["frames"].get<double>();
  const double groundFramesAtStart = Stats()["groundFrames"].get<double>();
  const Clock::time_point began = Clock::now();
  RunLoopFor(10000);
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  const testsupport::ProcessCpuTimes end = testsupport::MeasureProcessCpuTimes();
  const Json stats = Stats();
  const double frames = stats["frames"].get<double>() - framesAtStart;
  std::printf("[figures] %.1f frames/s; page script per frame: mean %.2f ms, max %.2f ms (last %d frames)\n",
              frames / seconds, stats["meanScriptMs"].get<double>(), stats["maxScriptMs"].get<double>(), 120);
  std::printf("[figures] script per frame and layer (nebula, flow, scope, spiral), ms: %s\n",
              stats["meanLayerMs"].dump().c_str());
  std::printf("[figures] %.1f ground frames/s; the centre's trails cover %s of the %gx%g scene\n",
              (stats["groundFrames"].get<double>() - groundFramesAtStart) / seconds, stats["trails"].dump().c_str(),
              stats["canvasWidth"].get<double>(), stats["canvasHeight"].get<double>());
  std::printf("[figures] CPU over %.1f s with every visualizer on: web processes %.1f %% of one core, "
              "this process (UI side, audio and plug-in) %.1f %%\n",
              seconds, 100.0 * (end.webProcesses - start.webProcesses) / seconds,
              100.0 * (end.self - start.self) / seconds);
  EXPECT_GT(frames, 0);

  // The same with the page hidden: drawing pauses and the feeds stop.
  Evaluate("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
           "document.dispatchEvent(new Event('visibilitychange'))");
  const testsupport::ProcessCpuTimes hiddenStart = testsupport::MeasureProcessCpuTimes();
  const double framesHidden = Stats()["frames"].get<double>();
  const Clock::time_point hiddenBegan = Clock::now();
  RunLoopFor(5000);
  const double hiddenSeconds = std::chrono::duration<double>(Clock::now() - hiddenBegan).count();
  const testsupport::ProcessCpuTimes hiddenEnd = testsupport::MeasureProcessCpuTimes();
  EXPECT_EQ(Stats()["frames"].get<double>(), framesHidden) << "drawing went on while hidden";
  std::printf("[figures] CPU over %.1f s with the page hidden (no drawing, no feeds): web processes %.1f %% of one core, "
              "this process %.1f %%\n",
              hiddenSeconds, 100.0 * (hiddenEnd.webProcesses - hiddenStart.webProcesses) / hiddenSeconds,
              100.0 * (hiddenEnd.self - hiddenStart.self) / hiddenSeconds);
  EXPECT_EQ(Faults(), Json::array());
}

}  // namespace
