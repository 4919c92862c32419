// The remote web engine, file dialog and key poster against the real editor
// helper, under Xvfb: the test plays the plug-in host, with X11 windows and
// a GLib loop of its own.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/glib_ui_scheduler.h"
#include "platform/remote/remote_editor_services.h"
#include "platform/remote/webhost_process.h"
#include "platform/web_view_events.h"
#include "tests/platform/web_test_support.h"
#include "tests/platform/x11_test_windows.h"

namespace platform {
namespace {

using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;

const std::string kPageFolder = std::filesystem::path(ORRINVALE_TEST_PAGE).parent_path().string();

class RecordingEvents final : public WebViewEvents {
 public:
  void OnWebMessageReceived(const WebMessage& message) override { messages.push_back(message); }
  void OnPermissionRequested(PermissionRequest& request) override {
    // Copied before the answer is set, so the entry shows the request as it came in.
    permissions.push_back(request);
    request.state = permissionAnswer;
  }
  void OnNavigationStarting(NavigationStarting& navigation) override {
    started.push_back(navigation.uri);
    // True when the address begins with the prefix. The address is recorded before that, so a
    // refused navigation appears in started as well.
    navigation.cancel = navigation.uri.rfind(refusedPrefix, 0) == 0;
  }
  void OnNavigationCompleted(bool success) override { completed.push_back(success); }
  void OnNewWindowRequested(NewWindowRequest& request) override { newWindows.push_back(request.uri); }
  void OnDownloadStarting(DownloadStarting&) override {}

  std::string refusedPrefix = "https://refused.example/";
  PermissionState permissionAnswer = PermissionState::Default;
  std::vector<WebMessage> messages;
  std::vector<PermissionRequest> permissions;
  std::vector<std::string> started;
  std::vector<bool> completed;
  std::vector<std::string> newWindows;
};

// One plug-in instance: its scheduler, its services over the helper, its
// environment and, once attached, its editor in a window of the test.
struct Instance {
  // The helper process is passed in by reference, so several instances can share one. A test that
  // needs quicker detection of a silent helper passes its own timing.
  explicit Instance(WebHostProcess& process, WebHostLink::Timing timing = {}) : services(scheduler, process, timing) {}

  bool MakeEnvironment() {
    bool done = false;
    // False means that nothing was started, so the wait below would only run out.
    if (!services.Engine().CreateEnvironment("", [&](std::shared_ptr<WebEnvironment> made) {
          environment = made;
          done = true;
        })) {
      return false;
    }
    // The completion can also bring a null environment, which counts as a failure just like
    // running out of time.
    return RunLoopUntil([&] { return done; }, 10000) && environment != nullptr;
  }

  bool Attach() {
    bool done = false;
    // A second Attach, as after a killed helper, gives up the old controller before it asks for a
    // new one in the same parent window.
    controller.reset();
    environment->CreateController(parent.Id(), [&](std::unique_ptr<WebController> made) {
      controller = std::move(made);
      done = true;
    });
    if (!RunLoopUntil([&] { return done; }, 10000) || !controller) return false;
    // The same size as the parent window, so the view fills it completely.
    controller->SetBounds({0, 0, 320, 240});
    controller->View().ApplySettings(WebViewSettings{});
    controller->View().SetEvents(&events);
    controller->View().MapHostToFolder("app", kPageFolder);
    return true;
  }

  // Needs a successful Attach. Earlier loads leave their entries in completed, so the wait is for
  // one more than before, and the newest entry tells whether this load succeeded.
  bool Load(const std::string& uri) {
    const std::size_t before = events.completed.size();
    controller->View().Navigate(uri);
    return RunLoopUntil([&] { return events.completed.size() > before; }, 10000) && events.completed.back();
  }

  // The result is JSON, so the title of a page comes back with quotes around it. If no answer
  // comes within five seconds, the placeholder text is returned and shows up in the failed
  // comparison.
  std::string Evaluate(const std::string& script) {
    std::string result = "(no completion)";
    bool done = false;
    controller->View().ExecuteScript(script, [&](const std::string& json) {
      result = json;
      done = true;
    });
    RunLoopUntil([&] { return done; }, 5000);
    return result;
  }

  // Declared before services, which are built on it and must be destroyed first.
  GlibUiScheduler scheduler;
  RemoteEditorServices services;
  std::shared_ptr<WebEnvironment> environment;
  std::unique_ptr<WebController> controller;
  RecordingEvents events;
  testsupport::ForeignX11Window parent{320, 240};
};

// Runs the loop until done holds, looking at least every 10 ms: for
// conditions no loop event announces.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  // The empty timer wakes the loop. Without it a change seen only in /proc or on the X server
  // might go unnoticed while the loop sleeps.
  const guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool held = RunLoopUntil(done, timeoutMs);
  g_source_remove(wake);
  return held;
}

// A zombie still has its entry in /proc, so false means that the process has ended and was reaped.
// A pid of 0, as HelperPid gives without a helper, counts as not existing.
bool ProcessExists(pid_t pid) { return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Gone, or ended and waiting to be reaped by whoever its parent is now.
bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the name in brackets, as in "12 (some name) Z 1". The name may itself
  // hold blanks and brackets, so the last ") " is searched and the letter read two places on. A
  // missing file leaves the text empty, which means gone.
  const std::size_t close = text.rfind(") ");
  return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// A child of this process that has ended but was not reaped shows as a
// zombie.
bool IsZombie(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child as it is, so looking does not reap it, and WNOHANG keeps the call
  // from blocking. With no ended child si_pid stays 0; once the child is reaped the call fails.
  // Both give false.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

class RemoteWebEngineTest : public testing::Test {
 protected:
  // Without the helper program beside the test no case here can run, so each one fails at this
  // point.
  void SetUp() override { ASSERT_FALSE(WebHostBesideModule().empty()); }
  // Ends the helper so that none is carried into the next test. The instances are local to the
  // test bodies and are already gone by then.
  void TearDown() override { process.Shutdown(); }

  WebHostProcess process{WebHostBesideModule()};
};

TEST_F(RemoteWebEngineTest, TheHelperShowsThePageInTheHostsWindowAndCarriesMessagesAndResults) {
  Instance instance(process);
  ASSERT_TRUE(instance.parent.Valid());
  ASSERT_TRUE(instance.MakeEnvironment());
  ASSERT_TRUE(instance.Attach());
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));
  EXPECT_EQ(instance.Evaluate("document.title"), "\"Page protocol test page\"");

  // Points the page's own send function at the web view's postMessage and then has the page send
  // its six messages.
  instance.Evaluate("PluginSendMsg = m => window.chrome.webview.postMessage(m); PostEachKind()");
  ASSERT_TRUE(RunLoopUntil([&] { return instance.events.messages.size() == 6; }));
  EXPECT_EQ(instance.events.messages[0].json, "{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":0.5}");
  EXPECT_EQ(instance.events.messages[0].sourceOrigin, "orrinvale://app");

  // Results that JSON cannot hold as they are: undefined becomes null, and a promise is not
  // awaited but comes back as an empty object.
  const std::pair<const char*, const char*> results[] = {
      {"({a: [1, 'x', null]})", "{\"a\":[1,\"x\",null]}"}, {"undefined", "null"}, {"Promise.resolve(1)", "{}"}};
  for (const auto& [script, json] : results) EXPECT_EQ(instance.Evaluate(script), json) << script;

  // Embedded in the host's window: the page's blue fills it.
  EXPECT_TRUE(WaitFor([&] { return instance.parent.ShareOfColor(0x1e90ff) > 0.9; }));
  const auto size = instance.services.Metrics().ClientSize(instance.parent.Id());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 320);
  // 96 is the DPI of a display without scaling.
  EXPECT_EQ(instance.services.Metrics().Dpi(instance.parent.Id()), 96);
}

TEST_F(RemoteWebEngineTest, TheViewFollowsItsParentsSizeAndTakesTheFocusOnAClick) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  ASSERT_TRUE(instance.Attach());
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));
  testsupport::X11Observer observer;

  // Only the parent is resized and SetBounds is not called again, so the view has to follow by
  // itself.
  observer.Resize(instance.parent.Id(), 200, 150);
  // The X server applies the resize later, so the new parent size is awaited before the page is
  // asked for its own.
  ASSERT_TRUE(WaitFor([&] {
    const auto size = instance.services.Metrics().ClientSize(instance.parent.Id());
    return size && size->width == 200 && size->height == 150;
  }));
  EXPECT_TRUE(WaitFor([&] { return instance.Evaluate("innerWidth + 'x' + innerHeight") == "\"200x150\""; }))
      << "the view was made smaller with its parent";
  // Shrinking must not overwrite the bounds that Attach set: at 320x240 the page gets its full
  // size back.
  observer.Resize(instance.parent.Id(), 320, 240);
  EXPECT_TRUE(WaitFor([&] { return instance.Evaluate("innerWidth + 'x' + innerHeight") == "\"320x240\""; }))
      << "and back up to the bounds asked for";

  // Shows that the focus is elsewhere beforehand, so that it can be the click that brings it.
  EXPECT_FALSE(observer.FocusIsWithin(instance.parent.Id()));
  observer.Click(instance.parent.Id(), 40, 40);
  EXPECT_TRUE(WaitFor([&] { return observer.FocusIsWithin(instance.parent.Id()); }));
}

TEST_F(RemoteWebEngineTest, DecisionsTakenOnThePluginSideHold) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  ASSERT_TRUE(instance.Attach());
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));

  instance.Evaluate("location.href = 'https://refused.example/page'; 0");
  ASSERT_TRUE(RunLoopUntil([&] { return instance.events.started.back() == "https://refused.example/page"; }));
  // A refused navigation leaves nothing to wait for. The pause gives one that went ahead by
  // mistake the time to replace the page.
  RunLoopFor(300);
  EXPECT_EQ(instance.Evaluate("document.title"), "\"Page protocol test page\"") << "the refused navigation did not happen";

  // Set before the page asks, because the answer is taken from here while the request is being
  // handled.
  instance.events.permissionAnswer = PermissionState::Allow;
  instance.Evaluate("Notification.requestPermission(); 0");
  ASSERT_TRUE(RunLoopUntil([&] { return !instance.events.permissions.empty(); }));
  EXPECT_EQ(instance.events.permissions[0].kind, PermissionKind::Notifications);
  // The answer still has to travel back to the page, so the permission is read again until it has
  // arrived.
  EXPECT_TRUE(RunLoopUntil([&] { return instance.Evaluate("Notification.permission") == "\"granted\""; }));

  // A link with the target "_blank" asks for a window of its own; the request must reach the
  // plug-in side with the address of the link.
  instance.Evaluate("const a = document.createElement('a'); a.href = 'https://maker.example/'; a.target = '_blank'; "
                    "document.body.appendChild(a); a.click(); 0");
  ASSERT_TRUE(RunLoopUntil([&] { return !instance.events.newWindows.empty(); }));
  EXPECT_EQ(instance.events.newWindows[0], "https://maker.example/");
}

TEST_F(RemoteWebEngineTest, AFileDialogOpensAboveTheHostsWindowAndIsCancelled) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  ASSERT_TRUE(instance.Attach());
  testsupport::X11Observer observer;
  ASSERT_TRUE(observer.Valid());

  // The outer optional tells whether an answer has come, the inner one whether it holds a path. A
  // cancelled dialog is thus an answer without a path, which differs from no answer yet.
  std::optional<std::optional<std::string>> answer;
  FileDialogRequest request;
  request.filters = {{"Audio", {"*.wav"}}};
  request.initialFolder = kPageFolder;
  ASSERT_TRUE(instance.services.Dialogs().Show(request, [&](std::optional<std::string> path) { answer = path; }));
  std::vector<NativeWindow> dialogs;
  // The dialog belongs to the helper process, so it is found on the X server by its title and not
  // through GTK in this process.
  ASSERT_TRUE(WaitFor([&] { return !(dialogs = observer.TopLevelsTitled("Open")).empty(); }, 10000));
  // The transient-for hint keeps the dialog above the host's window although the two belong to
  // different processes.
  EXPECT_EQ(observer.TransientFor(dialogs[0]), instance.parent.Id());
  EXPECT_FALSE(answer);

  observer.AskToClose(dialogs[0]);
  ASSERT_TRUE(RunLoopUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt) << "closed without a choice is cancelled";
}

// Needs the environment but no attached view: the key goes straight to the window that is named.
TEST_F(RemoteWebEngineTest, AKeyTheEditorPassesOnReachesTheHostsWindow) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  testsupport::KeyListeningWindow host;
  testsupport::X11Observer observer;
  instance.services.Keys().PostKeyDown(host.Id(), 0x20);
  const std::optional<unsigned> pressed = host.NextKeyPress(5000);
  ASSERT_TRUE(pressed);
  // The 0x20 that was posted must arrive as the key code the X server uses for the space bar,
  // followed by a single release.
  EXPECT_EQ(*pressed, observer.SpaceKeyCode());
  EXPECT_EQ(host.Releases(), 1);
}

TEST_F(RemoteWebEngineTest, FourEditorsOfOneModuleShareOneHelper) {
  // Held by pointer, since the view keeps the address of the events inside its Instance. An
  // instance must stay where it is when the vector grows.
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 4; ++i) {
    instances.push_back(std::make_unique<Instance>(process));
    ASSERT_TRUE(instances.back()->MakeEnvironment());
    ASSERT_TRUE(instances.back()->Attach());
    ASSERT_TRUE(instances.back()->Load("orrinvale://app/index.html"));
  }
  const pid_t helper = process.HelperPid();
  ASSERT_NE(helper, 0);
  for (auto& instance : instances) {
    EXPECT_EQ(instance->Evaluate("document.title"), "\"Page protocol test page\"");
  }
  // The same pid after use of all four editors, so none of them caused a restart.
  EXPECT_EQ(process.HelperPid(), helper);
  // Linux keeps only 15 characters of a process name, which is why the name looked for ends in
  // "webho". The count shows that no second helper runs beside the known one.
  EXPECT_EQ(testsupport::ChildrenNamed(getpid(), "orrinvale-webho"), 1);
}

TEST_F(RemoteWebEngineTest, AKilledHelperLeavesNoZombieAndTheNextAttachStartsAnother) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  ASSERT_TRUE(instance.Attach());
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));
  const pid_t first = process.HelperPid();

  int completions = 0;
  kill(first, SIGKILL);
  // The lost connection is noticed from within the loop, so the loop has to run before the helper
  // counts as gone.
  ASSERT_TRUE(RunLoopUntil([&] { return !instance.services.Link().IsConnected(); }));
  // The controller outlives its helper. A call on it must return normally and drop the completion
  // without running it.
  instance.controller->View().ExecuteScript("1", [&](const std::string&) { ++completions; });
  RunLoopFor(100);
  EXPECT_EQ(completions, 0) << "scripts go nowhere without a helper";
  EXPECT_FALSE(IsZombie(first));
  // Together with the check for a zombie this shows that the helper was reaped, not merely ended.
  EXPECT_FALSE(ProcessExists(first));

  // The environment made with the first helper is used again; MakeEnvironment is not repeated.
  ASSERT_TRUE(instance.Attach()) << "the next attach starts a new helper";
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));
  EXPECT_NE(process.HelperPid(), first);
  EXPECT_EQ(instance.Evaluate("1 + 1"), "2");
}

TEST_F(RemoteWebEngineTest, AHelperThatStopsAnsweringIsKilledAndReaped) {
  // Shorter than the default timing, so that the silence is noticed well within the five seconds
  // waited below.
  Instance instance(process, WebHostLink::Timing{100, 500});
  ASSERT_TRUE(instance.MakeEnvironment());
  const pid_t helper = process.HelperPid();
  // SIGSTOP freezes the helper but leaves its connection open, so missing answers are the only
  // sign that something is wrong.
  kill(helper, SIGSTOP);
  EXPECT_TRUE(RunLoopUntil([&] { return !instance.services.Link().IsConnected(); }, 5000));
  // The pid is already forgotten when the link reports the loss, so the process counts as having
  // no helper.
  EXPECT_EQ(process.HelperPid(), 0);
  EXPECT_FALSE(IsZombie(helper));
  EXPECT_FALSE(ProcessExists(helper));
}

TEST_F(RemoteWebEngineTest, TheHelperLeavesWithItsModule) {
  Instance instance(process);
  ASSERT_TRUE(instance.MakeEnvironment());
  const pid_t helper = process.HelperPid();
  // The checks follow without a wait, so Shutdown has to end and reap the helper before it
  // returns. TearDown calls it a second time, when there is no helper left.
  process.Shutdown();
  EXPECT_FALSE(ProcessExists(helper));
  EXPECT_FALSE(IsZombie(helper));
}

TEST_F(RemoteWebEngineTest, UnloadingTheModuleEndsItsHelper) {
  // The probe module starts a helper through code of its own, apart from the fixture's process, so
  // its end can be tied to the unloading of that module.
  void* module = dlopen(ORRINVALE_WEBHOST_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto* start = reinterpret_cast<pid_t (*)()>(dlsym(module, "ProbeStartHelper"));
  ASSERT_NE(start, nullptr);
  const pid_t helper = start();
  ASSERT_NE(helper, 0) << "no helper beside the module";
  EXPECT_TRUE(ProcessExists(helper));
  // Unloading runs the module's clean-up. The check comes right after it, so the helper must be
  // ended and reaped before dlclose returns.
  dlclose(module);
  EXPECT_FALSE(ProcessExists(helper)) << "ended and reaped with the module";
}

TEST_F(RemoteWebEngineTest, TheHelperLeavesWhenTheHostProcessDies) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    // A host of its own that starts a helper and dies without a word.
    WebHostProcess own(WebHostBesideModule());
    // Opening a channel starts the helper, so its pid can be read right after. The channel stays
    // open until this process dies.
    const int channel = own.OpenChannel();
    const pid_t helper = own.HelperPid();
    (void)!write(report[1], &helper, sizeof helper);
    (void)channel;
    // The child waits here to be killed and must not return into the test framework. _exit would
    // leave without running clean-up inherited from the parent.
    pause();
    _exit(0);
  }
  pid_t helper = 0;
  // Blocks until the child has sent the pid of its helper, so the kill below cannot come before
  // the helper has started.
  ASSERT_EQ(read(report[0], &helper, sizeof helper), ssize_t(sizeof helper));
  ASSERT_TRUE(ProcessExists(helper));
  kill(host, SIGKILL);
  // Reaps the killed host itself; the helper is no child of this process and cannot be awaited
  // this way.
  waitpid(host, nullptr, 0);
  // Uses HasEnded and not ProcessExists, because the helper's new parent decides when it is
  // reaped. A zombie is enough here.
  EXPECT_TRUE(WaitFor([&] { return HasEnded(helper); }));
  close(report[0]);
  close(report[1]);
}

TEST_F(RemoteWebEngineTest, WithoutAHelperBesideTheModuleNoEnvironmentStarts) {
  WebHostProcess missing("/nonexistent/orrinvale-webhost");
  GlibUiScheduler scheduler;
  RemoteEditorServices services(scheduler, missing);
  // The refusal is the return value alone: a completion that runs as well fails the test.
  EXPECT_FALSE(services.Engine().CreateEnvironment("", [](std::shared_ptr<WebEnvironment>) { ADD_FAILURE(); }));
  EXPECT_FALSE(services.Dialogs().Show({}, [](std::optional<std::string>) { ADD_FAILURE(); }));
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, as the caller's order must stay untouched. With an even count it returns the upper
// of the two middle values: for 200 trips that is index 100 after sorting. An empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The figures of the helper, printed for the record; nothing is asserted on
// time. Round trips: the page posts, the plug-in side answers with a
// script that makes the page post again, timed by the page.
TEST_F(RemoteWebEngineTest, MeasuresStartUpAndRoundTripsThroughTheHelper) {
  Instance instance(process);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(instance.MakeEnvironment());
  // Includes the start of the helper, since this is the first use of the fixture's process.
  const double environmentMs = MsSince(start);
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(instance.Attach());
  const double controllerMs = MsSince(start);
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(instance.Load("orrinvale://app/index.html"));
  const double loadMs = MsSince(start);

  // Each ping arrives one whole loop after the one before.
  struct Echoing final : WebViewEvents {
    void OnWebMessageReceived(const WebMessage& message) override {
      // Messages that do not begin this way are ignored, so nothing else the page posts counts as
      // a ping.
      if (message.json.rfind("{\"msg\":\"SAMFUI\",\"msgTag\":99,", 0) != 0) return;
      arrivals.push_back(std::chrono::steady_clock::now());
      // The searched text is 10 characters long, so at stands on the first digit. std::stoi stops
      // at the first character that is no digit, so "7}" gives 7.
      const std::size_t at = message.json.find("\"ctrlTag\":") + 10;
      view->ExecuteScript("Pong(" + std::to_string(std::stoi(message.json.substr(at))) + ")", nullptr);
    }
    void OnPermissionRequested(PermissionRequest&) override {}
    void OnNavigationStarting(NavigationStarting&) override {}
    void OnNavigationCompleted(bool) override {}
    void OnNewWindowRequested(NewWindowRequest&) override {}
    void OnDownloadStarting(DownloadStarting&) override {}
    WebView* view = nullptr;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
  } echoing;
  constexpr int kTrips = 200;
  // Set before the events are switched over, because the handler answers through view from the
  // first ping on.
  echoing.view = &instance.controller->View();
  instance.controller->View().SetEvents(&echoing);
  instance.controller->View().ExecuteScript(
      "PluginSendMsg = m => window.chrome.webview.postMessage(m); StartRoundTrips(" + std::to_string(kTrips + 1) + ")",
      nullptr);
  // 201 arrivals enclose 200 intervals, which is why the page is asked for one ping more than the
  // trips to be measured.
  ASSERT_TRUE(WaitFor([&] { return echoing.arrivals.size() == kTrips + 1; }, 20000));
  std::vector<double> trips;
  // Starts at 1, since a trip is the time between an arrival and the one before it.
  for (std::size_t i = 1; i < echoing.arrivals.size(); ++i) {
    trips.push_back(std::chrono::duration<double, std::milli>(echoing.arrivals[i] - echoing.arrivals[i - 1]).count());
  }

  std::printf("editor helper: environment %.0f ms (helper starting), view %.0f ms, page load %.0f ms\n", environmentMs,
              controllerMs, loadMs);
  std::printf("editor helper: page -> plug-in -> page round trip median %.2f ms, slowest %.2f ms over %zu\n",
              Median(trips), trips.empty() ? 0.0 : *std::max_element(trips.begin(), trips.end()), trips.size());
  // Stored as whole microseconds, so 0.85 ms is recorded as 850 and not rounded down to 0.
  RecordProperty("round_trip_median_us", static_cast<int>(Median(trips) * 1000));
}

}  // namespace
}  // namespace platform
