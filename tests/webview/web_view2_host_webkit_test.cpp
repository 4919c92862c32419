// The web view host over the real WebKitGTK backing, driven by a web view
// editor delegate as the plug-in drives it, with the protocol test page.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fake/fake_web_services.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/webkit_web_engine.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/linux/xdg_user_folders.h"
#include "tests/platform/web_test_support.h"
#include "webview/web_view2_host.h"
#include "webview/web_view_editor_delegate.h"

namespace plugkit {
namespace {

using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;
using Clock = std::chrono::steady_clock;

// Painted looks for this colour in the parent window, so it has to match what the test page fills
// itself with.
constexpr std::uint32_t kPageColor = 0x1e90ff;
// Messages with this tag are pings to be answered and timed; all others are recorded as calls.
constexpr int kRoundTripMsgTag = 99;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An editor as the plug-in class makes it: it loads the test page when the
// view is ready, records what the page asks of it, answers the page's pings
// and takes every download but HTML.
class TestPageEditor final : public WebViewEditorDelegate {
 public:
  // The default of 0.25 is what the first test expects to see arrive in the page. The callback
  // captures this, so the editor must stay where it was constructed.
  explicit TestPageEditor(const WebViewHostFactory& hostFactory) : WebViewEditorDelegate(1, {}, hostFactory) {
    params[0]->DefineNumber("Gain", 0.25, 0.0, 1.0, 0.01);
    viewWidth = 400;
    viewHeight = 300;
    maxScriptLength = 262144;
    // The page can be loaded only from here on, because a host without a view ignores navigations.
    // It also runs on every reopening, so each attach loads the page afresh.
    viewReadyCallback = [this] { Host()->NavigateToFile(ORRINVALE_TEST_PAGE); };
  }

  void HandlePageLoaded() override {
    // The base class goes first, so a test that sees the count rise knows the base class has done
    // its part for this load.
    WebViewEditorDelegate::HandlePageLoaded();
    ++pageLoaded;
  }
  void BeginEditFromView(int paramIdx) override { calls.push_back("Begin(" + std::to_string(paramIdx) + ")"); }
  void EndEditFromView(int paramIdx) override { calls.push_back("End(" + std::to_string(paramIdx) + ")"); }
  void SetParamFromView(int paramIdx, double normalized) override {
    calls.push_back("Set(" + std::to_string(paramIdx) + ", " + std::to_string(normalized) + ")");
  }
  void HandleMessageFromView(int msgTag, int ctrlTag, int dataSize, const void* data) override {
    // A ping returns early and stays out of calls, which tests compare as a whole. The page's next
    // ping follows the Pong, so the time between two arrivals is one full round trip.
    if (msgTag == kRoundTripMsgTag) {
      pings.push_back(Clock::now());
      RunScript(("Pong(" + std::to_string(ctrlTag) + ")").c_str());
      return;
    }
    // The text is built from pointer and size, as the data need not end in a zero.
    calls.push_back("Message(" + std::to_string(msgTag) + ", " + std::to_string(ctrlTag) + ", " +
                    std::string(static_cast<const char*>(data), static_cast<std::size_t>(dataSize)) + ")");
  }
  void HandleMidiFromView(const MidiMessage& m) override {
    calls.push_back("Midi(" + std::to_string(m.status) + ", " + std::to_string(m.data1) + ", " +
                    std::to_string(m.data2) + ")");
  }
  bool HandleKeyDown(const KeyStroke& key) override {
    calls.push_back("KeyDown(" + std::to_string(key.virtualKey) + ")");
    return false;
  }
  bool AllowDownloadType(const char* mimeType) override { return std::string(mimeType) != "text/html"; }
  void HandleDownloadDone(const char* path) override { done.emplace_back(path); }
  void HandleDownloadFailed(const char* path) override { failed.emplace_back(path); }

  // Runs script and waits for its JSON result.
  std::string Evaluate(const std::string& script) {
    // This text stays when the wait runs out, so a comparison then fails with a readable reason.
    std::string result = "(no completion)";
    bool finished = false;
    RunScript(script.c_str(), [&](const char* json) {
      result = json;
      finished = true;
    });
    // The script is answered while the main loop runs, so a plain wait without it would never end.
    RunLoopUntil([&] { return finished; });
    return result;
  }

  // Counts every load over the editor's life and is never reset; Open therefore compares it with
  // its earlier value.
  int pageLoaded = 0;
  // When each ping of the page arrived: one round trip apart.
  std::vector<Clock::time_point> pings;
  std::vector<std::string> calls;
  std::vector<std::string> done;
  std::vector<std::string> failed;
};

// Engine, environment and the other services are static and shared by the suite, so later tests
// reuse the environment of the first. The parent window is made anew for each test.
class WebView2HostWebKitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the six X characters, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "session.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    desktop = scratch + "/Desktop";
    std::filesystem::create_directories(desktop);
    // Points the desktop at the scratch folder, replacing any value already set, so that downloads
    // stay out of the user's real one.
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The environment outlives the single tests, so it is let go here, before the folder is
    // removed and before static objects are destroyed.
    shared.environment.reset();
    std::filesystem::remove_all(scratch);
  }

  void SetUp() override { ASSERT_TRUE(parent.Valid()); }

  // Every editor of the suite gets a WebView2Host over the suite's services.
  static WebViewHostFactory HostFactory() { return MakeWebView2HostFactory(services); }

  // Attaches the editor and waits until its page has loaded.
  bool Open(TestPageEditor& editor) {
    const int before = editor.pageLoaded;
    editor.AttachEditor(parent.Id());
    return RunLoopUntil([&] { return editor.pageLoaded > before; }, 8000);
  }

  bool Painted() {
    // Nine tenths are enough, so content drawn in other colours does not spoil the check.
    return RunLoopUntil([&] { return parent.ShareOfColor(kPageColor) > 0.9; }, 5000);
  }

  static inline std::string scratch;
  static inline std::string desktop;
  static inline platform::WebKitWebEngine engine;
  static inline SharedEnvironment shared;
  static inline platform::XdgUserFolders folders;
  static inline platform::X11WindowMetrics metrics;
  static inline platform::FakeShell shell;
  static inline platform::GioNetworkStatus network;
  // Declared after all the objects it is built from, as it must not be initialised before them.
  static inline WebView2HostServices services{engine, shared, folders, metrics, shell, network};
  testsupport::ForeignX11Window parent{400, 300};
};

TEST_F(WebView2HostWebKitTest, TheTestPageOpensInAForeignWindowAndSpeaksTheProtocol) {
  TestPageEditor editor{HostFactory()};
  // Taken after the editor is constructed, so the figures cover only attaching, loading and
  // painting.
  const Clock::time_point created = Clock::now();
  ASSERT_TRUE(Open(editor));
  const double loadedMs = MsSince(created);
  ASSERT_TRUE(Painted()) << "the page never showed in the parent window";
  const double paintedMs = MsSince(created);
  const testsupport::WebProcessMemory memory = testsupport::MeasureWebProcessMemory();
  std::printf("[figures] view creation to page loaded: %.0f ms (first painted frame at %.0f ms)\n", loadedMs,
              paintedMs);
  std::printf("[figures] web processes: %d, resident %ld KiB, peak resident %ld KiB\n", memory.processes,
              memory.residentKiB, memory.peakResidentKiB);

  // The handshake after the load reached the page's own functions.
  const nlohmann::json received = nlohmann::json::parse(editor.Evaluate("ReceivedCalls()"), nullptr, false);
  ASSERT_TRUE(received.is_string());
  const nlohmann::json calls = nlohmann::json::parse(received.get<std::string>());
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0][0], "SAMFD");
  EXPECT_EQ(calls[0][1], -1) << "the parameter description first";
  EXPECT_EQ(calls.back(), nlohmann::json::parse("[\"SPVFD\", 0, 0.25]"));

  editor.Evaluate("PostEachKind()");
  // The page's messages may arrive after the script's own result, so the test waits for all six.
  ASSERT_TRUE(RunLoopUntil([&] { return editor.calls.size() >= 6; }));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"Set(0, 0.500000)", "Begin(0)", "End(0)", "Message(1, -1, ABC)",
                                                     "Midi(144, 60, 100)", "KeyDown(65)"}));

  // 101 arrivals give 100 intervals, and the median is the mean of the two middle ones, at 49 and
  // 50 after sorting.
  editor.Evaluate("StartRoundTrips(101)");
  ASSERT_TRUE(RunLoopUntil([&] { return editor.pings.size() == 101; }, 10000));
  std::vector<double> trips;
  for (std::size_t i = 1; i < editor.pings.size(); ++i) {
    trips.push_back(std::chrono::duration<double, std::milli>(editor.pings[i] - editor.pings[i - 1]).count());
  }
  std::sort(trips.begin(), trips.end());
  std::printf("[figures] page to native to page round trip: median %.3f ms (min %.3f, max %.3f) over %zu\n",
              (trips[49] + trips[50]) / 2, trips.front(), trips.back(), trips.size());
}

TEST_F(WebView2HostWebKitTest, AFailedLoadIsNoPageLoadAndTheEditorClosesAndReopens) {
  TestPageEditor editor{HostFactory()};
  ASSERT_TRUE(Open(editor));
  // The second navigation follows without waiting for the first to fail. Open has already counted
  // one load, so the count must end at exactly 2.
  editor.Host()->NavigateToFile((scratch + "/missing/index.html").c_str());
  editor.Host()->NavigateToFile(ORRINVALE_TEST_PAGE);
  ASSERT_TRUE(RunLoopUntil([&] { return editor.pageLoaded == 2; }));
  EXPECT_EQ(editor.Evaluate("document.title"), "\"Page protocol test page\"");
  // Gives a late report of the failed load time to show up before the count is checked again.
  RunLoopFor(200);
  EXPECT_EQ(editor.pageLoaded, 2) << "the failed navigation reported a loaded page";

  editor.DetachEditor();
  EXPECT_FALSE(editor.Host()->HasView());
  int lateCalls = 0;
  // Sent while there is no view, so it is dropped and must not run once the editor reopens.
  editor.RunScript("1", [&](const char*) { ++lateCalls; });
  ASSERT_TRUE(Open(editor)) << "reopening in the same environment";
  EXPECT_TRUE(Painted());
  EXPECT_EQ(lateCalls, 0);
}

TEST_F(WebView2HostWebKitTest, DownloadsLandOnTheDesktopWithoutOverwriting) {
  TestPageEditor editor{HostFactory()};
  ASSERT_TRUE(Open(editor));
  editor.Evaluate("StartDownload('scene.orrinvale', 'first')");
  // Each download is awaited before the next one starts, so its file is on disk when the next name
  // is chosen.
  ASSERT_TRUE(RunLoopUntil([&] { return editor.done.size() == 1; }));
  editor.Evaluate("StartDownload('scene.orrinvale', 'second')");
  ASSERT_TRUE(RunLoopUntil([&] { return editor.done.size() == 2; }));
  editor.Evaluate("StartDownload('../../escape.orrinvale', 'third')");
  ASSERT_TRUE(RunLoopUntil([&] { return editor.done.size() == 3; }));

  const auto contents = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  EXPECT_EQ(editor.done[0], desktop + "/scene.orrinvale");
  EXPECT_EQ(contents(editor.done[0]), "first");
  EXPECT_EQ(editor.done[1], desktop + "/scene (1).orrinvale");
  EXPECT_EQ(contents(editor.done[1]), "second");
  // A search that may match only at position 0 tests for a prefix. Only the folder is fixed here;
  // the name is left open.
  EXPECT_EQ(editor.done[2].rfind(desktop + "/", 0), 0u) << editor.done[2];
  EXPECT_EQ(contents(editor.done[2]), "third");
  EXPECT_TRUE(editor.failed.empty());
}

TEST_F(WebView2HostWebKitTest, CompletionsPendingWhenTheEditorIsDestroyedDoNothing) {
  auto editor = std::make_unique<TestPageEditor>(HostFactory());
  ASSERT_TRUE(Open(*editor));
  int calls = 0;
  // The loop keeps the page busy for 300 ms, so the completion is still pending when the editor is
  // destroyed.
  editor->RunScript("const end = Date.now() + 300; while (Date.now() < end) {} 1", [&](const char*) { ++calls; });
  editor.reset();
  // Runs longer than the script does, so an answer that still came through would be counted.
  RunLoopFor(600);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace plugkit
