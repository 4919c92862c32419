/*
 * Drives a WebView2Host through fake engine, window, shell and network services and checks what
 * reaches the fake controller and the recording owner. Opening a view takes two steps that a test
 * completes by hand: first the environment, which hosts share through SharedEnvironment, then a
 * controller for the host's parent window. Completing them by hand lets a test destroy hosts, set
 * bounds or send scripts in between. Once a controller exists, the tests fire page events on it
 * and compare the owner's records and the values handed back to the engine.
 */
#include "webview/web_view2_host.h"

#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_web_engine.h"
#include "platform/fake/fake_web_services.h"
#include "tests/webview/fake_host_services.h"
#include "tests/webview/recording_web_view_owner.h"

namespace plugkit {
namespace {

using platform::FakeWebController;
using platform::WebBounds;
using testsupport::FakeHostServices;
using testsupport::RecordingWebViewOwner;

// Tests that need a display scale or client size file them in metrics under this handle; without
// an entry the host uses its defaults.
constexpr platform::NativeWindow kParent = 0x400001;

// Inheriting the fakes gives each test a fresh set with no environment yet. Hosts are locals of
// the test bodies, so they are destroyed before the services they refer to.
class WebView2HostTest : public testing::Test, protected FakeHostServices {
 protected:
  // The owner is taken by reference and called back later, so a test declares it before the host
  // and it outlives the host.
  std::unique_ptr<WebView2Host> MakeHost(RecordingWebViewOwner& owner) {
    return std::make_unique<WebView2Host>(owner, services);
  }

  // A host whose view is open in kParent, and the fake controller behind it.
  FakeWebController* OpenView(WebView2Host& host) {
    // Fits the first view of a test, when an environment is still to be made. A reopened view
    // finds the environment in place and needs just CompleteNextController.
    host.CreateView(kParent);
    engine.CompleteNextEnvironment();
    return Environment().CompleteNextController();
  }

  // Dereferences the shared pointer, so it may be called only after an environment creation has
  // succeeded.
  platform::FakeWebEnvironment& Environment() {
    return static_cast<platform::FakeWebEnvironment&>(*shared.environment);
  }
};

TEST_F(WebView2HostTest, EditorsOpenedWhileTheEnvironmentIsMadeWaitAndOpenInOrder) {
  RecordingWebViewOwner first, second, third;
  auto firstHost = MakeHost(first);
  auto secondHost = MakeHost(second);
  EXPECT_EQ(firstHost->CreateView(1), 1u);
  EXPECT_EQ(secondHost->CreateView(2), 2u);
  EXPECT_TRUE(shared.creating);
  // The host that started the creation is not in the waiting list; only the second one is, hence 1
  // and not 2.
  EXPECT_EQ(shared.waiting.size(), 1u);
  ASSERT_EQ(engine.PendingEnvironments().size(), 1u) << "one environment per module";

  engine.CompleteNextEnvironment();
  EXPECT_FALSE(shared.creating);
  EXPECT_TRUE(shared.waiting.empty());
  // A reference to the environment's own list, from which completed controllers are taken, so the
  // order is checked before the two completions.
  auto& pending = Environment().PendingControllers();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].parentWindow, 1u) << "the host that started the creation comes first";
  EXPECT_EQ(pending[1].parentWindow, 2u);
  Environment().CompleteNextController();
  Environment().CompleteNextController();
  EXPECT_EQ(first.viewReady, 1);
  EXPECT_EQ(second.viewReady, 1);

  auto thirdHost = MakeHost(third);
  thirdHost->CreateView(3);
  EXPECT_TRUE(engine.PendingEnvironments().empty());
  ASSERT_EQ(Environment().PendingControllers().size(), 1u) << "a later editor creates its controller at once";
  Environment().CompleteNextController();
  EXPECT_EQ(third.viewReady, 1);
  EXPECT_EQ(Environment().LiveControllers().size(), 3u);
}

TEST_F(WebView2HostTest, HostsDestroyedBeforeTheirCreationCompletesGetNothing) {
  RecordingWebViewOwner starter, queued, survivor;
  auto starterHost = MakeHost(starter);
  auto queuedHost = MakeHost(queued);
  auto survivorHost = MakeHost(survivor);
  starterHost->CreateView(1);
  queuedHost->CreateView(2);
  survivorHost->CreateView(3);
  // The starter's death must not cancel the creation, because the survivor is still waiting for
  // its result. The queued host must drop out of the line, which leaves one controller request,
  // for window 3.
  starterHost.reset();
  queuedHost.reset();

  engine.CompleteNextEnvironment();
  ASSERT_NE(shared.environment, nullptr) << "the environment is kept for later editors";
  ASSERT_EQ(Environment().PendingControllers().size(), 1u);
  EXPECT_EQ(Environment().PendingControllers()[0].parentWindow, 3u);

  // Gone while its controller is being made: the new controller is dropped.
  survivorHost.reset();
  EXPECT_EQ(Environment().CompleteNextController(), nullptr);
  EXPECT_TRUE(Environment().LiveControllers().empty());
  EXPECT_EQ(survivor.viewReady + starter.viewReady + queued.viewReady, 0);
}

TEST_F(WebView2HostTest, AFailedEnvironmentLeavesEditorsEmptyAndTheNextEditorTriesAgain) {
  RecordingWebViewOwner first, second;
  auto firstHost = MakeHost(first);
  auto secondHost = MakeHost(second);
  firstHost->CreateView(1);
  secondHost->CreateView(2);
  // The failure also has to empty the waiting list and clear the creating mark. Otherwise a later
  // CreateView would queue behind a creation that has already ended.
  engine.CompleteNextEnvironment(/*fail=*/true);
  EXPECT_EQ(shared.environment, nullptr);
  EXPECT_FALSE(shared.creating);
  EXPECT_TRUE(shared.waiting.empty());
  EXPECT_FALSE(firstHost->HasView());

  // An engine that cannot start at all never completes; the mark is not
  // left behind.
  engine.RefuseToStart(true);
  firstHost->CreateView(1);
  EXPECT_FALSE(shared.creating);
  engine.RefuseToStart(false);
  secondHost->CreateView(2);
  // The three requests are the failed creation, the refused start, which is recorded too, and this
  // new attempt. The second host's first CreateView added none because it joined the creation
  // already running.
  EXPECT_EQ(engine.RequestedFolders().size(), 3u);
  engine.CompleteNextEnvironment();
  ASSERT_NE(Environment().CompleteNextController(), nullptr);
  EXPECT_EQ(second.viewReady, 1);

  // A creation that brings no controller leaves the editor empty.
  firstHost->CreateView(1);
  Environment().CompleteNextController(/*fail=*/true);
  EXPECT_FALSE(firstHost->HasView());
  EXPECT_EQ(first.viewReady, 0);
}

TEST_F(WebView2HostTest, UserDataFolderFollowsTheProgramName) {
  folders.webDataBase = "/home/u/.cache";
  // Only the last extension goes: "my.host.bin" keeps "my.host", and a name without a dot stays
  // whole. An empty name adds neither a folder nor a trailing separator.
  const std::pair<std::string, std::string> cases[] = {
      {"Host.exe", "/home/u/.cache/PlugKit/WebViewCache/Orrinvale/Host"},
      {"bitwig-studio", "/home/u/.cache/PlugKit/WebViewCache/Orrinvale/bitwig-studio"},
      {"my.host.bin", "/home/u/.cache/PlugKit/WebViewCache/Orrinvale/my.host"},
      {"", "/home/u/.cache/PlugKit/WebViewCache/Orrinvale"},
  };
  for (const auto& [program, folder] : cases) {
    folders.programFileName = program;
    EXPECT_EQ(WebViewUserDataFolder(folders), folder) << program;
  }

  folders.programFileName = "Host.exe";
  RecordingWebViewOwner owner;
  // The temporary host dies at the end of this statement, but the folder was already handed to the
  // engine during CreateView.
  MakeHost(owner)->CreateView(kParent);
  ASSERT_EQ(engine.RequestedFolders().size(), 1u);
  EXPECT_EQ(engine.RequestedFolders()[0], "/home/u/.cache/PlugKit/WebViewCache/Orrinvale/Host");

  // Each name is cut to 254 bytes after its separator, never inside a
  // character.
  folders.programFileName = std::string(253, 'h') + "\xC3\xA9" + "tail";
  const std::string longName = WebViewUserDataFolder(folders);
  EXPECT_EQ(longName, "/home/u/.cache/PlugKit/WebViewCache/Orrinvale/" + std::string(253, 'h'));

  // The base is 4061 characters and the three fixed folders with their separators add 31, giving
  // 4092, which fits. "/Host" adds 5 more and makes 4097, one over the limit, so the result is
  // empty instead of a shortened path.
  folders.webDataBase = "/" + std::string(4060, 'd');
  folders.programFileName = "";
  EXPECT_EQ(WebViewUserDataFolder(folders).size(), 4061u + 31u);
  folders.programFileName = "Host";
  EXPECT_EQ(WebViewUserDataFolder(folders), "") << "over 4096 UTF-16 units: the engine's default place";
}

TEST_F(WebView2HostTest, ANewViewIsSetUpAndReportedReady) {
  RecordingWebViewOwner owner;
  owner.allowDevTools = true;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ParentWindow(), kParent);
  EXPECT_TRUE(view->Visible());
  ASSERT_TRUE(view->Settings().has_value());
  EXPECT_TRUE(view->Settings()->scriptEnabled);
  EXPECT_TRUE(view->Settings()->webMessagesEnabled);
  EXPECT_TRUE(view->Settings()->defaultScriptDialogsEnabled);
  EXPECT_TRUE(view->Settings()->devToolsEnabled);
  EXPECT_TRUE(view->Settings()->defaultContextMenusEnabled);
  // The order matters: the first script defines PluginSendMsg, which the key listeners after it
  // call. The keydown listener leaves keys alone while a text field has the focus, so typing there
  // is not forwarded.
  ASSERT_EQ(view->StartScripts().size(), 3u);
  EXPECT_EQ(view->StartScripts()[0], "function PluginSendMsg(m) {window.chrome.webview.postMessage(m)};");
  EXPECT_EQ(view->StartScripts()[1],
            "document.addEventListener('keydown', function(e) { if(document.activeElement.type != \"text\") { "
            "PluginSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': "
            "e.ctrlKey, 'A': e.altKey, 'isUp': false}); }});");
  EXPECT_NE(view->StartScripts()[2].find("'keyup'"), std::string::npos);
  EXPECT_NE(view->StartScripts()[2].find("'isUp': true"), std::string::npos);
  EXPECT_NE(view->Events(), nullptr);
  EXPECT_FALSE(view->Transparent());
  EXPECT_EQ(owner.viewReady, 1);
  EXPECT_TRUE(host->HasView());

  host->CloseView();
  EXPECT_FALSE(host->HasView());
  EXPECT_TRUE(Environment().LiveControllers().empty());

  // Reopening makes a new controller in the same environment.
  owner.allowDevTools = false;
  host->opaque = false;
  host->CreateView(kParent);
  FakeWebController* reopened = Environment().CompleteNextController();
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->Settings()->devToolsEnabled);
  EXPECT_TRUE(reopened->Transparent());
  EXPECT_EQ(owner.viewReady, 2);
  EXPECT_EQ(engine.RequestedFolders().size(), 1u);
}

TEST_F(WebView2HostTest, BoundsFollowTheDisplayScaleAndStayInsideTheParent) {
  struct Case {
    std::optional<int> dpi;
    std::optional<platform::WindowMetrics::Size> client;
    float x, y, width, height;
    WebBounds expected;
  };
  // Expected bounds are left, top, right and bottom. Sizes are scaled, brought to whole pixels,
  // enlarged by one and then capped at the client size, if known. At 144 dpi a height of 747 gives
  // 1120.5, then 1121, then 1122, which a client height of 1121 cuts back to 1121. At 120 dpi, x
  // 10.2 gives 12.75 and so 13; the width of 375 is capped at 100, which puts the right edge at
  // 113. A width of 3e9 stops at the int32 maximum, and a NaN height counts as 0 plus the one
  // pixel.
  const Case cases[] = {
      {96, {{1328, 747}}, 0, 0, 1328, 747, {0, 0, 1328, 747}},
      {144, {{1992, 1121}}, 0, 0, 1328, 747, {0, 0, 1992, 1121}},
      {144, {{4000, 4000}}, 0, 0, 1328, 747, {0, 0, 1993, 1122}},
      {std::nullopt, std::nullopt, 0, 0, 1328, 747, {0, 0, 1329, 748}},
      {120, {{100, 100}}, 10.2f, 20, 300, 300, {13, 25, 113, 125}},
      {96, std::nullopt, 0, 0, 3e9f, std::numeric_limits<float>::quiet_NaN(),
       {0, 0, std::numeric_limits<std::int32_t>::max(), 1}},
  };
  for (const Case& c : cases) {
    // The fixture's metrics last through the whole loop, so a case without a dpi or client size
    // would otherwise inherit those of the case before.
    metrics.dpi.clear();
    metrics.clientSize.clear();
    if (c.dpi) metrics.dpi[kParent] = *c.dpi;
    if (c.client) metrics.clientSize[kParent] = *c.client;
    RecordingWebViewOwner owner;
    auto host = MakeHost(owner);
    // The parent has to be known before UpdateBounds, as its dpi and client size are looked up by
    // handle. No controller is needed: Bounds() is what the host computed itself.
    host->CreateView(kParent);
    host->UpdateBounds(c.x, c.y, c.width, c.height, 1.0f);
    EXPECT_EQ(host->Bounds(), c.expected) << c.width << " at " << c.dpi.value_or(0) << " dpi";
  }
}

TEST_F(WebView2HostTest, BoundsWaitForTheControllerAndThenMoveItWithTheZoom) {
  metrics.clientSize[kParent] = {800, 600};
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  host->CreateView(kParent);
  host->UpdateBounds(0, 0, 400, 300, 1.0f);
  engine.CompleteNextEnvironment();
  FakeWebController* view = Environment().CompleteNextController();
  ASSERT_NE(view, nullptr);
  // The bounds sent too early are remembered and applied exactly once when the controller arrives.
  ASSERT_EQ(view->BoundsSet().size(), 1u);
  EXPECT_EQ(view->BoundsSet()[0].first, (WebBounds{0, 0, 401, 301}));

  host->UpdateBounds(0, 0, 1000, 500, 1.5f);
  ASSERT_EQ(view->BoundsSet().size(), 2u);
  // The width of 1000 is capped at the client's 800, and 500 becomes 501. The zoom of 1.5 is
  // passed on beside the rectangle and does not scale it; that is left to the display scale.
  EXPECT_EQ(view->BoundsSet()[1].first, (WebBounds{0, 0, 800, 501}));
  EXPECT_DOUBLE_EQ(view->BoundsSet()[1].second, 1.5);
}

TEST(WindowDpiScale, NinetySixIsExactlyOneAndUnknownIsOne) {
  platform::FakeWindowMetrics metrics;
  // Window 7 has no entry yet, so this is the unknown case. The comparisons are exact on purpose:
  // at 96 dpi even a tiny deviation would shift the pixel rounding of bounds.
  EXPECT_EQ(WindowDpiScale(metrics, 7), 1.0f);
  const std::pair<int, float> cases[] = {{96, 1.0f}, {144, 1.5f}, {120, 1.25f}, {192, 2.0f}, {100, 100.0f / 96.0f}};
  for (const auto& [dpi, scale] : cases) {
    metrics.dpi[7] = dpi;
    EXPECT_EQ(WindowDpiScale(metrics, 7), scale) << dpi;
  }
}

TEST_F(WebView2HostTest, ScriptsRunOnlyWhileAViewExistsAndHandBackTheirJson) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  int calls = 0;
  // Neither the script nor its completion is kept for the coming view, so calls is still 0 when
  // the view opens.
  host->RunScript("1 + 1", [&](const char*) { ++calls; });
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Scripts().empty()) << "a script sent before the view exists is dropped";

  std::string result;
  host->RunScript("SPVFD(3, 0.500000)", [&](const char* json) {
    ++calls;
    result = json;
  });
  host->RunScript("SMMFD(176, 7, 100)", {});
  // The byte C3 opens a two-byte UTF-8 character, but a space follows it, which makes the whole
  // text invalid. The script still takes its place in the list, so the count is 3.
  host->RunScript("bad \xC3 text", {});
  ASSERT_EQ(view->Scripts().size(), 3u);
  EXPECT_EQ(view->Scripts()[0].script, "SPVFD(3, 0.500000)");
  EXPECT_EQ(view->Scripts()[2].script, "") << "text that is not UTF-8 runs as the empty script";
  view->Scripts()[0].completion("{\"a\":1}");
  // This script was sent without a completion, and answering it must do no harm: calls stays at
  // the 1 from the script before it.
  view->Scripts()[1].completion("null");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, "{\"a\":1}");

  host->CloseView();
  host->RunScript("late()", [&](const char*) { ++calls; });
  EXPECT_EQ(calls, 1);
}

// A reopened editor's page is still loading when the plug-in's timer calls
// into it; what it sends waits for the page instead of failing or being lost.
TEST_F(WebView2HostTest, ScriptsWaitWhileTheHostsNavigationLoadsAndRunBeforeTheOwnerHearsOfTheLoad) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  host->NavigateToFile("/opt/Resources/web/index.html");
  std::string result;
  host->RunScript("typeof SAMFD", [&](const char* json) { result = json; });
  // The 50 calls share the name SAMFD and the first number 9, so the newest replaces the one held
  // before it and the 52 scripts sent shrink to 3. Each text is a temporary that is gone after its
  // statement, so the host has to hold a copy.
  for (int tick = 0; tick < 50; ++tick) host->RunScript(("SAMFD(9, 1, 'feed" + std::to_string(tick) + "')").c_str(), {});
  host->RunScript("SPVFD(3, 0.500000)", {});
  EXPECT_TRUE(view->Scripts().empty());

  EXPECT_FALSE(view->FireNavigationStarting("orrinvale://app/index.html"));
  EXPECT_TRUE(view->Scripts().empty()) << "still loading";
  // The check sits inside the owner's hook because counting after FireNavigationCompleted could
  // not tell whether the scripts ran before or after the owner was told.
  owner.onPageLoaded = [&] { EXPECT_EQ(view->Scripts().size(), 3u) << "held scripts run first"; };
  view->FireNavigationCompleted(true);
  EXPECT_EQ(owner.pageLoaded, 1);
  ASSERT_EQ(view->Scripts().size(), 3u);
  EXPECT_EQ(view->Scripts()[0].script, "typeof SAMFD");
  EXPECT_EQ(view->Scripts()[1].script, "SAMFD(9, 1, 'feed49')");
  EXPECT_EQ(view->Scripts()[2].script, "SPVFD(3, 0.500000)");
  view->Scripts()[0].completion("\"function\"");
  EXPECT_EQ(result, "\"function\"");

  host->RunScript("SPVFD(4, 0.5)", {});
  EXPECT_EQ(view->Scripts().size(), 4u) << "a loaded page gets scripts at once";

  // A notice page loads like any other; a failed load still runs what waited.
  host->NavigateToHtml("Downloaded\n");
  host->RunScript("SPVFD(5, 0.5)", {});
  EXPECT_EQ(view->Scripts().size(), 4u);
  // A failed load ends the waiting as well, or scripts would be held until some later page loaded.
  // The owner is not told, so pageLoaded stays 1.
  view->FireNavigationCompleted(false);
  EXPECT_EQ(view->Scripts().size(), 5u);
  EXPECT_EQ(owner.pageLoaded, 1);

  // Closed while loading, the view's waiting scripts go with it.
  host->NavigateToFile("index.html");
  int late = 0;
  host->RunScript("late()", [&](const char*) { ++late; });
  host->CloseView();
  // The comma runs CreateView first and then completes the controller it asked for. No navigation
  // has been started in this new view, so the next script runs at once although the old view
  // closed while loading.
  FakeWebController* reopened = (host->CreateView(kParent), Environment().CompleteNextController());
  ASSERT_NE(reopened, nullptr);
  host->RunScript("SPVFD(6, 0.5)", {});
  ASSERT_EQ(reopened->Scripts().size(), 1u);
  EXPECT_EQ(reopened->Scripts()[0].script, "SPVFD(6, 0.5)");
  EXPECT_EQ(late, 0);
}

TEST_F(WebView2HostTest, NavigateToFileMapsTheFolderAndOpensTheFileAtTheRoot) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  host->NavigateToFile("/opt/Resources/web/index.html");
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Navigations().empty()) << "nothing without a web view";

  // The path is split at its last separator, slash or backslash. The part before it becomes the
  // mapped folder and the part after it the file in the address; with nothing before it the folder
  // is empty.
  const struct {
    const char* path;
    const char* folder;
    const char* address;
  } cases[] = {
      {"/opt/Orrinvale.vst3/Contents/Resources/web/index.html", "/opt/Orrinvale.vst3/Contents/Resources/web",
       "orrinvale://app/index.html"},
      {"C:\\x\\Resources\\web\\index.html", "C:\\x\\Resources\\web", "orrinvale://app/index.html"},
      {"index.html", "", "orrinvale://app/index.html"},
      {"/index.html", "", "orrinvale://app/index.html"},
  };
  for (const auto& c : cases) {
    host->NavigateToFile(c.path);
    ASSERT_FALSE(view->Mappings().empty());
    EXPECT_EQ(view->Mappings().back(), std::make_pair(std::string("app"), std::string(c.folder))) << c.path;
    EXPECT_EQ(view->Navigations().back(), c.address) << c.path;
  }

  // The limit of 2048 covers the whole address: its fixed start takes 16 characters, which leaves
  // 2032 of the 3000 letters.
  host->NavigateToFile(("/p/" + std::string(3000, 'n')).c_str());
  EXPECT_EQ(view->Navigations().back().size(), 2048u);

  host->NavigateToHtml("Downloaded file to /home/u/Desktop/x\n");
  ASSERT_EQ(view->HtmlPages().size(), 1u);
  EXPECT_EQ(view->HtmlPages()[0], "Downloaded file to /home/u/Desktop/x\n");
}

TEST_F(WebView2HostTest, NavigationsAskTheOwnerAndOnlySuccessfulOnesReportTheLoadedPage) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  // The returned value tells the engine whether to cancel, so it is the opposite of the owner's
  // answer: false lets the navigation go on.
  EXPECT_FALSE(view->FireNavigationStarting("orrinvale://app/index.html"));
  owner.allowNavigation = false;
  EXPECT_TRUE(view->FireNavigationStarting("https://elsewhere.example/"));
  EXPECT_EQ(owner.navigationsAsked.back(), "https://elsewhere.example/");

  view->FireNavigationCompleted(false);
  EXPECT_EQ(owner.pageLoaded, 0);
  view->FireNavigationCompleted(true);
  EXPECT_EQ(owner.pageLoaded, 1);

  host->MoveFocus();
  EXPECT_EQ(view->FocusMoves(), 1);
}

TEST_F(WebView2HostTest, WhatAnOwnersHookThrowsStaysInTheHandlerAndReachesTheOwnersLog) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  owner.throwFromNavigation = "no such page";
  // The hook throws before it can answer, and the navigation is then not cancelled. The owner's
  // log hook receives only the name of the boundary, so the host must call it while the exception
  // is still being handled for the text to be found.
  EXPECT_FALSE(view->FireNavigationStarting("orrinvale://app/other.html"));
  EXPECT_EQ(owner.caught, std::vector<std::string>{"navigation starting: caught no such page"});
}

TEST_F(WebView2HostTest, PageMessagesAreDeliveredOnlyFromThePagesOwnOrigin) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  // The origin must match as a whole: the same scheme with another host is refused, and so are the
  // "null" origin and an empty one.
  const std::pair<std::string, bool> origins[] = {
      {"orrinvale://app", true},      {"https://evil.example", false}, {"orrinvale://other", false},
      {"null", false},                {"", false},
  };
  for (const auto& [origin, delivered] : origins) {
    owner.messages.clear();
    view->FireWebMessage("{\"msg\":\"BPCFUI\",\"paramIdx\":1}", origin);
    EXPECT_EQ(owner.messages.size(), delivered ? 1u : 0u) << origin;
  }
  owner.messages.clear();
  // The host filters by origin and not by content, so a bare JSON string arrives with its quotes
  // intact.
  view->FireWebMessage("\"plain text\"", "orrinvale://app");
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0], "\"plain text\"") << "the handler itself drops what is no object";
}

TEST_F(WebView2HostTest, MicrophoneAndCameraAreAllowedForThePageAloneAndOthersAreLeftToTheEngine) {
  using platform::PermissionKind;
  using platform::PermissionState;
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  // Kind and origin must both fit. The third and fourth cases spoil just the origin, the last
  // three just the kind, and both lead to Default, not to a refusal.
  const struct {
    PermissionKind kind;
    const char* origin;
    PermissionState state;
  } cases[] = {
      {PermissionKind::Microphone, "orrinvale://app", PermissionState::Allow},
      {PermissionKind::Camera, "orrinvale://app", PermissionState::Allow},
      {PermissionKind::Microphone, "https://evil.example", PermissionState::Default},
      {PermissionKind::Camera, "null", PermissionState::Default},
      {PermissionKind::Geolocation, "orrinvale://app", PermissionState::Default},
      {PermissionKind::Notifications, "orrinvale://app", PermissionState::Default},
      {PermissionKind::Other, "orrinvale://app", PermissionState::Default},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view->FirePermissionRequested(c.kind, c.origin), c.state)
        << static_cast<int>(c.kind) << " from " << c.origin;
  }
}

TEST_F(WebView2HostTest, NewWindowsOpenInTheSystemBrowserOnlyWhenOnlineAndTheShellOpensThem) {
  RecordingWebViewOwner owner;
  auto host = MakeHost(owner);
  FakeWebController* view = OpenView(*host);
  ASSERT_NE(view, nullptr);
  // True tells the engine that the request was dealt with, so it opens no window of its own.
  EXPECT_TRUE(view->FireNewWindowRequested("https://maker.example/instruments"));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], "https://maker.example/instruments");

  network.connected = false;
  EXPECT_FALSE(view->FireNewWindowRequested("https://maker.example/offline"));
  // Still one address: without a connection the shell is not even asked.
  EXPECT_EQ(shell.opened.size(), 1u);

  network.connected = true;
  // The fake shell now refuses whatever it is given, so the result comes from that refusal and not
  // from the kind of address.
  shell.fail = true;
  EXPECT_FALSE(view->FireNewWindowRequested("file:///etc/passwd")) << "refused by the shell: left to the engine";
}

}  // namespace
}  // namespace plugkit
