// Orrinvale as a plug-in build shows it: its editor in the editor helper
// (orrinvale-webhost beside this test, as beside every module), reached
// through the instance's own services and a GLib loop standing in for the
// host's run loop, with its own page (resources/web beside the test). The
// helper is killed while another thread renders audio; the measuring test
// prints the figures of the helper and asserts nothing on time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/iparam.h"
#include "platform/linux/glib_ui_scheduler.h"
#include "platform/remote/webhost_process.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/platform/web_test_support.h"
#include "tests/platform/x11_test_windows.h"
#include "webview/helper_editor_services.h"

namespace {

using testsupport::RunLoopUntil;
using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;
constexpr int kBlockFrames = 480;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  const guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool held = RunLoopUntil(done, timeoutMs);
  g_source_remove(wake);
  return held;
}

// One plug-in instance as a wrapper makes it: the host's run loop, the
// instance's editor services over the module's helper, then the
// synthesizer.
struct Instance {
  explicit Instance(platform::WebHostProcess& process) : editor(scheduler, process) {
    plugkit::InstanceContext context;
    editor.FillIn(context);
    synth = std::make_unique<Orrinvale>(context);
    synth->sampleRate = kSampleRate;
    synth->ResetAudioState();
    synth->AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  }

  // Attaches the editor (in window, or in the instance's own) and waits
  // for its page.
  bool Open(platform::NativeWindow window = 0) {
    synth->pageLoaded = false;
    synth->AttachEditor(window != 0 ? window : parent.Id());
    return WaitFor([&] { return synth->pageLoaded; });
  }
  platform::WebHostLink& Link() { return editor.Remote().Link(); }

  platform::GlibUiScheduler scheduler;
  plugkit::HelperEditorServices editor;
  testsupport::ForeignX11Window parent{1328, 747};
  std::unique_ptr<Orrinvale> synth;
};

bool IsZombie(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

class OrrinvaleRemoteEditorTest : public testing::Test {
 protected:
  void TearDown() override { process.Shutdown(); }
  platform::WebHostProcess process{platform::WebHostBesideModule()};
};

TEST_F(OrrinvaleRemoteEditorTest, ThePageInTheHelperGetsItsStateAndDrivesTheSound) {
  Instance instance(process);
  ASSERT_TRUE(instance.Open()) << "the page never loaded";
  ASSERT_TRUE(WaitFor([&] { return instance.parent.ShareOfColor(0x000000) < 0.5; })) << "nothing drawn";
  instance.synth->RunScript("PluginSendMsg({msg: 'SPVFUI', paramIdx: 0, value: 0.6})");
  EXPECT_TRUE(WaitFor([&] { return instance.synth->params[kParamVolume]->value.load() != 0.0; }));
}

TEST_F(OrrinvaleRemoteEditorTest, TheSpaceKeyThePageDoesNotUseReachesTheHostsWindow) {
  Instance instance(process);
  testsupport::KeyListeningWindow host;
  testsupport::X11Observer observer;
  ASSERT_TRUE(instance.Open(host.Id()));
  instance.synth->RunScript(
      "PluginSendMsg({msg: 'SKPFUI', keyCode: 32, utf8: ' ', S: false, C: false, A: false, isUp: false})");
  std::optional<unsigned> pressed;
  ASSERT_TRUE(WaitFor([&] {
    if (!pressed) pressed = host.NextKeyPress(0);
    return pressed.has_value();
  }));
  EXPECT_EQ(*pressed, observer.SpaceKeyCode());
}

// What the page says of itself: frames drawn, scope windows received,
// whether it is hidden, and the value its volume control shows.
struct PageState {
  double frames = -1;
  double scopeWindows = -1;
  std::string visibility;
  std::string volume;
};

PageState ReadPage(Instance& instance) {
  std::string result;
  bool finished = false;
  instance.synth->RunScript(
      "(() => { const s = PageStats(); return [s.frames, s.scopeWindows, document.visibilityState,"
      " document.querySelector('[data-param=\"0\"] [role=slider]').getAttribute('aria-valuetext')].join(' '); })()",
      [&](const char* json) {
        result = json;
        finished = true;
      });
  WaitFor([&] { return finished; });
  PageState page;
  char visibility[16] = {};
  char volume[32] = {};
  if (std::sscanf(result.c_str(), "\"%lf %lf %15s %31[^\"]", &page.frames, &page.scopeWindows, visibility, volume) == 4) {
    page.visibility = visibility;
    page.volume = volume;
  }
  return page;
}

// Hosts hide a closed editor by unmapping their own window above the one
// they gave: the page then draws nothing and is sent no feeds, yet still
// follows the parameters, and draws again as soon as it is shown.
TEST_F(OrrinvaleRemoteEditorTest, AnEditorWhoseHostWindowIsHiddenDrawsNothingUntilShown) {
  Instance instance(process);
  testsupport::HostEditorWindow window(1328, 747);
  ASSERT_TRUE(instance.Open(window.Id()));
  const PageState shown = ReadPage(instance);
  ASSERT_TRUE(WaitFor([&] {
    const PageState now = ReadPage(instance);
    return now.frames > shown.frames + 4 && now.scopeWindows > shown.scopeWindows;
  })) << "the page never drew";
  EXPECT_EQ(ReadPage(instance).visibility, "visible");

  window.Hide();
  ASSERT_TRUE(WaitFor([&] { return ReadPage(instance).visibility == "hidden"; })) << "the page never learnt it was hidden";
  // A frame or a feed already on its way may still land.
  WaitFor([] { return false; }, 300);
  const PageState hidden = ReadPage(instance);
  ASSERT_FALSE(hidden.volume.empty());
  instance.synth->PushParamToView(kParamVolume, 0.5, true);
  EXPECT_TRUE(WaitFor([&] { return ReadPage(instance).volume != hidden.volume; }, 3000))
      << "a parameter value did not reach the hidden page";
  WaitFor([] { return false; }, 1000);
  const PageState later = ReadPage(instance);
  EXPECT_EQ(later.frames, hidden.frames) << "the hidden page went on drawing";
  EXPECT_EQ(later.scopeWindows, hidden.scopeWindows) << "the hidden page was sent scope windows";

  window.Show();
  EXPECT_TRUE(WaitFor([&] {
    const PageState now = ReadPage(instance);
    return now.frames > later.frames + 4 && now.scopeWindows > later.scopeWindows;
  }, 3000)) << "the page did not draw again when shown";
  EXPECT_EQ(ReadPage(instance).visibility, "visible");
}

TEST_F(OrrinvaleRemoteEditorTest, AHelperKilledWhileAudioRendersLeavesTheSoundAloneAndTheNextAttachWorks) {
  Instance instance(process);
  ASSERT_TRUE(instance.Open());
  std::atomic<bool> rendering{true};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    while (rendering.load()) {
      instance.synth->ProcessBlock(nullptr, 0, kBlockFrames);
      blocks.fetch_add(1);
    }
  });

  const pid_t helper = process.HelperPid();
  const long before = blocks.load();
  kill(helper, SIGKILL);
  EXPECT_TRUE(WaitFor([&] { return !instance.Link().IsConnected(); }));
  // The idle tick still sends its scripts, which go nowhere.
  const int ticks = 4;
  for (int i = 0; i < ticks; ++i) WaitFor([] { return false; }, plugkit::PluginAPIBase::kServiceTimerIntervalMs);
  EXPECT_GT(blocks.load(), before) << "the audio thread went on while the helper died";
  EXPECT_TRUE(WaitFor([&] { return !IsZombie(helper); }, 2000));

  instance.synth->DetachEditor();
  EXPECT_TRUE(instance.Open()) << "the next attach starts a new helper";
  EXPECT_NE(process.HelperPid(), helper);
  const long during = blocks.load();
  EXPECT_TRUE(WaitFor([&] { return blocks.load() > during; }));
  rendering = false;
  audio.join();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The figures of the helper, printed for the record; nothing is asserted on
// time or memory.
TEST_F(OrrinvaleRemoteEditorTest, MeasuresAttachTimesAndTheHelpersMemory) {
  std::vector<std::unique_ptr<Instance>> instances;
  instances.push_back(std::make_unique<Instance>(process));
  Clock::time_point start = Clock::now();
  ASSERT_TRUE(instances[0]->Open());
  const double coldAttachMs = MsSince(start);

  std::vector<double> warmAttachMs;
  for (int i = 0; i < 5; ++i) {
    instances[0]->synth->DetachEditor();
    start = Clock::now();
    ASSERT_TRUE(instances[0]->Open());
    warmAttachMs.push_back(MsSince(start));
  }
  WaitFor([] { return false; }, 1000);
  const testsupport::WebProcessMemory one = testsupport::MeasureProcessTreeMemory(process.HelperPid());

  for (int i = 1; i < 4; ++i) {
    instances.push_back(std::make_unique<Instance>(process));
    ASSERT_TRUE(instances.back()->Open());
  }
  WaitFor([] { return false; }, 1000);
  const testsupport::WebProcessMemory four = testsupport::MeasureProcessTreeMemory(process.HelperPid());

  std::printf("editor helper: attach to page loaded %.0f ms with the helper starting, median %.0f ms with it running\n",
              coldAttachMs, Median(warmAttachMs));
  std::printf("editor helper: memory with one editor %ld MiB in %d processes, with four %ld MiB in %d processes\n",
              one.residentKiB / 1024, one.processes, four.residentKiB / 1024, four.processes);
  RecordProperty("cold_attach_ms", static_cast<int>(coldAttachMs));
  RecordProperty("warm_attach_median_ms", static_cast<int>(Median(warmAttachMs)));
  RecordProperty("memory_one_editor_kib", static_cast<int>(one.residentKiB));
  RecordProperty("memory_four_editors_kib", static_cast<int>(four.residentKiB));
}

}  // namespace
