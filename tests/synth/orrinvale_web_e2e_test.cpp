// Orrinvale with its editor in a real WebKitGTK web view under X11: the page
// loads, receives the parameter description and all values, its "SPVFUI"
// changes the rendered sound, its sample reaches channel 2, every 50 ms
// tick of the service timer sends it the scope window, and a download lands
// on the Desktop and replaces the page by its notice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/iparam.h"
#include "platform/fake/fake_web_services.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/glib_ui_scheduler.h"
#include "platform/linux/webkit_web_engine.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/linux/xdg_user_folders.h"
#include "platform/linux/xdg_user_folders.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/platform/web_test_support.h"
#include "tests/support/audio_fixtures.h"
#include "webview/base64.h"
#include "webview/web_view2_host.h"

namespace {

using testsupport::RunLoopUntil;

// The GLib scheduler, counting the ticks it dispatches to the one timer the
// synthesizer starts.
class CountingUiScheduler final : public platform::UiScheduler {
 public:
  TimerId StartRepeating(int intervalMs, TickFunction tick) override {
    forward_ = tick;
    counting_ = this;
    return glib_.StartRepeating(intervalMs, &CountTick);
  }
  void StopRepeating(TimerId id) override { glib_.StopRepeating(id); }
  void Post(std::function<void()> task) override { glib_.Post(std::move(task)); }
  WatchId WatchFd(int fd, unsigned events, FdCallback callback) override {
    return glib_.WatchFd(fd, events, std::move(callback));
  }
  void ChangeFdWatch(WatchId id, unsigned events) override { glib_.ChangeFdWatch(id, events); }
  void StopFdWatch(WatchId id) override { glib_.StopFdWatch(id); }

  static inline int ticks = 0;

 private:
  // GLib's tick, passed on as this scheduler's own.
  static void CountTick(UiScheduler&, TimerId id) {
    ++ticks;
    forward_(*counting_, id);
  }

  static inline TickFunction forward_ = nullptr;
  static inline CountingUiScheduler* counting_ = nullptr;
  platform::GlibUiScheduler glib_;
};

double Rms(const double* samples, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / count);
}

std::vector<std::uint8_t> Decoded(const nlohmann::json& base64) {
  return plugkit::DecodePageMessageData(base64.get<std::string>()).value_or(std::vector<std::uint8_t>{});
}

class OrrinvaleWebE2eTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A short Desktop path, so that a whole download notice fits its 64 bytes.
    std::string pattern = "/tmp/dl.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    desktop = pattern;
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
  }
  static void TearDownTestSuite() {
    shared.environment.reset();
    std::filesystem::remove_all(desktop);
  }

  // Attaches the editor and waits for its page.
  bool Open() {
    synth->AttachEditor(parent.Id());
    return RunLoopUntil([&] { return synth->pageLoaded; }, 10000);
  }

  void SetUp() override {
    ASSERT_TRUE(parent.Valid()) << "no X display";
    plugkit::InstanceContext context;
    context.services.userFolders = &userFolders;
    context.services.uiScheduler = &scheduler;
    context.webViewHostFactory = plugkit::MakeWebView2HostFactory(services);
    synth = std::make_unique<Orrinvale>(context);
    synth->sampleRate = 48000.0;
    synth->ResetAudioState();
    synth->AnnounceAllParams(plugkit::ChangeOrigin::Reset);  // as a wrapper's start-up does
    synth->viewReadyCallback = [this] { synth->Host()->NavigateToFile(ORRINVALE_TEST_PAGE); };
  }

  // Runs script in the page and returns its JSON result.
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

  // Every call the page's functions received so far: [name, args...].
  nlohmann::json ReceivedCalls() {
    const nlohmann::json text = nlohmann::json::parse(Evaluate("ReceivedCalls()"), nullptr, false);
    if (!text.is_string()) return nlohmann::json::array();
    return nlohmann::json::parse(text.get<std::string>());
  }

  static inline std::string desktop;
  static inline platform::XdgUserFolders userFolders;
  static inline CountingUiScheduler scheduler;
  static inline platform::WebKitWebEngine engine;
  static inline plugkit::SharedEnvironment shared;
  static inline platform::XdgUserFolders folders;
  static inline platform::X11WindowMetrics metrics;
  static inline platform::FakeShell shell;
  static inline platform::GioNetworkStatus network;
  static inline plugkit::WebView2HostServices services{engine, shared, folders, metrics, shell, network};
  testsupport::ForeignX11Window parent{640, 480};
  std::unique_ptr<Orrinvale> synth;
};

TEST_F(OrrinvaleWebE2eTest, ThePageGetsItsStateDrivesTheSoundAndHearsEveryTick) {
  ASSERT_TRUE(Open()) << "the page never loaded";

  // The page-load handshake: the description of all 55 parameters, then
  // each one's position.
  const nlohmann::json calls = ReceivedCalls();
  ASSERT_GE(calls.size(), 56u);
  EXPECT_EQ(calls[0][0], "SAMFD");
  ASSERT_EQ(calls[0][1], -1);
  const std::vector<std::uint8_t> description = Decoded(calls[0][3]);
  const nlohmann::json params = nlohmann::json::parse(description.begin(), description.end())["params"];
  ASSERT_EQ(params.size(), 55u);
  EXPECT_EQ(params[0]["name"], "Volume");
  for (int i = 0; i < 55; ++i) {
    const nlohmann::json& call = calls[static_cast<std::size_t>(1 + i)];
    ASSERT_EQ(call[0], "SPVFD") << i;
    EXPECT_EQ(call[1], i);
    const plugkit::IParam& param = *synth->params[static_cast<std::size_t>(i)];
    EXPECT_NEAR(call[2].get<double>(), param.Normalize(param.value.load()), 1e-6) << i;
  }

  // A new instance is silent; the page turns the volume up.
  synth->ProcessBlock(nullptr, 0, 4800);
  EXPECT_EQ(Rms(synth->Output(0), 4800), 0.0);
  Evaluate("PluginSendMsg({msg: 'SPVFUI', paramIdx: 0, value: 0.6})");
  ASSERT_TRUE(RunLoopUntil([&] { return synth->params[kParamVolume]->value.load() != 0.0; }));
  synth->ProcessBlock(nullptr, 0, 4800);
  EXPECT_GT(Rms(synth->Output(0), 4800), 1e-3);

  // A sample sent by the page loads and is acknowledged.
  std::vector<int16_t> pcm(4800);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000.0 * std::sin(0.05 * i));
  const testsupport::Bytes wav = testsupport::MakeWav16(pcm, 1, 48000);
  std::string base64(plugkit::Base64EncodedSize(wav.size()), '\0');
  plugkit::Base64Encode(wav.data(), base64.data(), static_cast<int>(wav.size()));
  base64.pop_back();
  Evaluate("received.length = 0; PluginSendMsg({msg: 'SAMFUI', msgTag: 0, ctrlTag: -1, data: '" + base64 + "'})");
  ASSERT_TRUE(RunLoopUntil([&] { return synth->sampleSlots.length[synth->sampleSlots.activeIndex.load()] == 4800; }));

  // From here on count the timer's ticks and the scope windows the page got.
  synth->RunScript("received.length = 0");
  const int ticksBefore = CountingUiScheduler::ticks;
  ASSERT_TRUE(RunLoopUntil([&] { return CountingUiScheduler::ticks >= ticksBefore + 10; }, 5000));
  synth->timer->Halt();
  const int ticks = CountingUiScheduler::ticks - ticksBefore;

  int scopeWindows = 0;
  for (const nlohmann::json& call : ReceivedCalls()) {
    if (call[0] != "SAMFD" || call[1] != 9) continue;
    ++scopeWindows;
    EXPECT_EQ(call[2], 17069);
    EXPECT_EQ(Decoded(call[3]).size(), 12800u);
  }
  EXPECT_EQ(scopeWindows, ticks);
}

TEST_F(OrrinvaleWebE2eTest, ADownloadGoesToTheDesktopAndItsNoticeShowsThePathAsText) {
  ASSERT_TRUE(Open()) << "the page never loaded";
  // Shown unescaped, "&lt;" would read as "<".
  Evaluate("StartDownload('a&lt;b.wav', 'RIFF')");
  const std::string path = desktop + "/a&lt;b.wav";
  ASSERT_TRUE(RunLoopUntil([&] { return std::filesystem::exists(path); })) << "the download did not arrive";
  bool replaced = false;
  for (int attempt = 0; attempt < 100 && !replaced; ++attempt) {
    replaced = Evaluate("document.title") == "\"\"";
    if (!replaced) testsupport::RunLoopFor(50);
  }
  ASSERT_TRUE(replaced) << "no download notice replaced the page";
  EXPECT_EQ(Evaluate("document.body.innerText"), nlohmann::json("Downloaded file to " + path).dump());
}

}  // namespace
