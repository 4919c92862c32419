/*
 * Drives the WebKit engine against a real X display and checks what reaches the embedding code:
 * loads, script results, page messages, new windows and permission requests. The suite shares one
 * engine, one environment and one temporary page folder, while each test gets its own parent
 * window and controller. Results arrive through callbacks on the GLib main loop, so Load and
 * Evaluate start an operation and then run the loop until it completes. RecordingEvents keeps what
 * the view reports, and tests wait on the sizes of its lists.
 */
#include "platform/linux/webkit_web_engine.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
// After gtest: X11 defines None and Bool.
#include <gdk/gdkx.h>

#include "platform/linux/gtk_client_container.h"
#include "platform/linux/webkit_web_controller.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/web_view_events.h"
#include "tests/platform/web_test_support.h"

namespace platform {
namespace {

using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;

class RecordingEvents final : public WebViewEvents {
 public:
  void OnWebMessageReceived(const WebMessage& message) override { messages.push_back(message); }
  void OnPermissionRequested(PermissionRequest& request) override {
    // Copied before the answer is set, so the list shows the request as it arrived.
    permissions.push_back(request);
    request.state = answer;
  }
  void OnNavigationStarting(NavigationStarting& navigation) override { started.push_back(navigation.uri); }
  void OnNavigationCompleted(bool success) override { completed.push_back(success); }
  void OnNewWindowRequested(NewWindowRequest& request) override { newWindows.push_back(request.uri); }
  void OnDownloadStarting(DownloadStarting&) override {}

  PermissionState answer = PermissionState::Default;
  std::vector<PermissionRequest> permissions;
  std::vector<std::string> newWindows;
  std::vector<WebMessage> messages;
  std::vector<std::string> started;
  std::vector<bool> completed;
};

// One environment for the whole suite, as one module has one; a page folder
// made by the suite with a file outside it.
class WebKitBackingTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "backing.XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/site");
    std::ofstream(root + "/site/index.html") << "<!doctype html><title>own</title><body>own page</body>";
    std::ofstream(root + "/secret.html") << "<!doctype html><title>secret</title>";
    // The target is relative to the link's own folder, site, so it leads to the secret file one
    // level above the mapped folder.
    std::filesystem::create_symlink("../secret.html", root + "/site/link.html");

    engine = new WebKitWebEngine;
    std::shared_ptr<WebKitWebEnvironment>* made = &environment;
    ASSERT_TRUE(engine->CreateWebKitEnvironment(root + "/data",
                                                [made](std::shared_ptr<WebKitWebEnvironment> e) { *made = e; }));
    // The environment is handed over by callback, so the loop has to run before a test may use it.
    ASSERT_TRUE(RunLoopUntil([] { return environment != nullptr; }));
  }
  static void TearDownTestSuite() {
    // The environment goes before the engine that made it, and both before the folder, which holds
    // the environment's data directory.
    environment.reset();
    delete engine;
    std::filesystem::remove_all(root);
  }

  void SetUp() override {
    ASSERT_TRUE(parent.Valid());
    bool done = false;
    // A controller too comes by callback, and a null one reports failure, so completion and
    // success are checked apart.
    environment->CreateController(parent.Id(), [&](std::unique_ptr<WebController> made) {
      controller = std::move(made);
      done = true;
    });
    ASSERT_TRUE(RunLoopUntil([&] { return done; }));
    ASSERT_NE(controller, nullptr);
    controller->SetBounds({0, 0, 320, 240});
    WebView& view = controller->View();
    view.ApplySettings(WebViewSettings{});
    // The handlers are in place before any page loads, so a test's first navigation is already
    // recorded.
    view.SetEvents(&events);
    view.MapHostToFolder("app", root + "/site");
  }

  // Loads uri and tells whether the load succeeded.
  bool Load(const std::string& uri) {
    // Waits for the list to grow past its present size, so completions of earlier loads in the
    // same test are not taken for this one.
    const std::size_t before = events.completed.size();
    controller->View().Navigate(uri);
    if (!RunLoopUntil([&] { return events.completed.size() > before; })) {
      ADD_FAILURE() << "no completion for " << uri;
      return false;
    }
    return events.completed.back();
  }

  std::string Evaluate(const std::string& script) {
    // Returned unchanged if the script never completes. It is not valid JSON, so it cannot match
    // an expected result.
    std::string result = "(no completion)";
    bool done = false;
    controller->View().ExecuteScript(script, [&](const std::string& json) {
      result = json;
      done = true;
    });
    RunLoopUntil([&] { return done; });
    return result;
  }

  static inline std::string root;
  static inline WebKitWebEngine* engine = nullptr;
  static inline std::shared_ptr<WebKitWebEnvironment> environment;
  // Declared before the controller and so destroyed after it: the view goes while its parent
  // window and event handler still exist.
  testsupport::ForeignX11Window parent{320, 240};
  RecordingEvents events;
  std::unique_ptr<WebController> controller;
};

TEST_F(WebKitBackingTest, ServesThePageFolderThroughTheSchemeAndRefusesEscapes) {
  EXPECT_TRUE(Load("orrinvale://app/index.html"));
  EXPECT_EQ(Evaluate("document.title"), "\"own\"");
  EXPECT_EQ(Evaluate("window.isSecureContext"), "true");
  EXPECT_EQ(events.started.back(), "orrinvale://app/index.html");

  // In turn: an encoded slash, encoded dots, a link leading out of the folder, a file that does
  // not exist, a host with no mapping, and a valid name with an encoded null byte appended.
  for (const char* escape : {"orrinvale://app/..%2Fsecret.html", "orrinvale://app/%2e%2e/secret.html",
                             "orrinvale://app/link.html", "orrinvale://app/missing.html", "orrinvale://other/index.html",
                             "orrinvale://app/index.html%00"}) {
    EXPECT_FALSE(Load(escape)) << escape;
    EXPECT_NE(Evaluate("document.title"), "\"secret\"") << escape;
  }
}

TEST_F(WebKitBackingTest, ScriptResultsComeBackAsJson) {
  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  // A thrown error and undefined both come back as null, so a caller cannot tell them apart. A
  // promise is not awaited: it is serialised as an object without properties, as a function is.
  const std::pair<const char*, const char*> cases[] = {
      {"({a: 1, b: [true, null, 'x']})", "{\"a\":1,\"b\":[true,null,\"x\"]}"},
      {"1 + 1", "2"},
      {"undefined", "null"},
      {"throw new Error('no')", "null"},
      {"Promise.resolve(1)", "{}"},
      {"(function() {})", "{}"},
  };
  // Compared as JSON values: painted without compositing (no GPU), WebKit
  // gives an object's keys in another order.
  for (const auto& [script, json] : cases) {
    // With exceptions off, a result that is not JSON parses to a discarded value, so the
    // comparison fails for that script and the loop goes on.
    EXPECT_EQ(nlohmann::json::parse(Evaluate(script), nullptr, false), nlohmann::json::parse(json)) << script;
  }
}

TEST_F(WebKitBackingTest, OnlyTheOwnOriginGetsTheMessageBridge) {
  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  Evaluate("window.chrome.webview.postMessage({msg: 'hello', n: 1}); window.chrome.webview.postMessage('text')");
  ASSERT_TRUE(RunLoopUntil([&] { return events.messages.size() == 2; }));
  EXPECT_EQ(events.messages[0].json, "{\"msg\":\"hello\",\"n\":1}");
  EXPECT_EQ(events.messages[0].sourceOrigin, "orrinvale://app");
  EXPECT_EQ(events.messages[1].json, "\"text\"");
  // Posts to the raw handler first and through the bridge second. Had the first been delivered it
  // would be the third message, so finding 'after' there shows it was dropped without waiting out
  // a timeout.
  Evaluate("window.webkit.messageHandlers.orrinvale.postMessage('{\"forged\": 1}'); "
           "window.chrome.webview.postMessage('after')");
  ASSERT_TRUE(RunLoopUntil([&] { return events.messages.size() == 3; }));
  EXPECT_EQ(events.messages[2].json, "\"after\"") << "a message around the bridge is dropped";

  controller->View().NavigateToString("<!doctype html><body>foreign</body>");
  // The first completion is the Load above, the second this page, which does not have the app's
  // origin.
  ASSERT_TRUE(RunLoopUntil([&] { return events.completed.size() == 2; }));
  EXPECT_EQ(Evaluate("typeof (window.chrome && window.chrome.webview)"), "\"undefined\"");
}

TEST_F(WebKitBackingTest, NewWindowAndPermissionRequestsReachTheHandlers) {
  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  Evaluate("const a = document.createElement('a'); a.href = 'https://maker.example/list'; a.target = '_blank'; "
           "document.body.appendChild(a); a.click(); 0");
  ASSERT_TRUE(RunLoopUntil([&] { return !events.newWindows.empty(); }));
  EXPECT_EQ(events.newWindows[0], "https://maker.example/list");

  // No audio or video devices exist here, so WebKit never asks for them;
  // notifications it asks for.
  events.answer = PermissionState::Deny;
  Evaluate("Notification.requestPermission(); 0");
  ASSERT_TRUE(RunLoopUntil([&] { return !events.permissions.empty(); }));
  EXPECT_EQ(events.permissions[0].kind, PermissionKind::Notifications);
  EXPECT_EQ(events.permissions[0].origin, "orrinvale://app");
  // The page itself sees the refusal, so the state set in the handler reached WebKit.
  EXPECT_EQ(Evaluate("Notification.permission"), "\"denied\"");
}

TEST_F(WebKitBackingTest, CompletionsStillPendingWhenTheViewGoesAwayDoNothing) {
  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  int closedCalls = 0;
  int destroyedCalls = 0;
  // Keeps the page busy for 300 ms, so the view goes away with the script unfinished; the 600 ms
  // of loop below outlast it.
  const char* slowScript = "const end = Date.now() + 300; while (Date.now() < end) {} 1";
  controller->View().ExecuteScript(slowScript, [&](const std::string&) { ++closedCalls; });
  controller->Close();
  // A second Close must be harmless.
  controller->Close();
  controller->View();  // still a valid object after Close
  RunLoopFor(600);
  EXPECT_EQ(closedCalls, 0);

  // Builds a new controller in the same parent window, replacing the closed one, for the case
  // where the controller is destroyed without Close.
  SetUp();
  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  controller->View().ExecuteScript(slowScript, [&](const std::string&) { ++destroyedCalls; });
  controller.reset();
  RunLoopFor(600);
  EXPECT_EQ(destroyedCalls, 0);
}

TEST_F(WebKitBackingTest, AMissingOrVanishingParentWindowEndsNothingButTheView) {
  bool done = false;
  std::unique_ptr<WebController> orphan;
  // The callback has to run even when no view can be made, with a null controller; otherwise the
  // caller would wait forever.
  environment->CreateController(0x7fffff01, [&](std::unique_ptr<WebController> made) {
    orphan = std::move(made);
    done = true;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return done; }));
  EXPECT_EQ(orphan, nullptr) << "no view without its parent window";

  ASSERT_TRUE(Load("orrinvale://app/index.html"));
  auto vanishing = std::make_unique<testsupport::ForeignX11Window>(200, 100);
  // Left true by the first request, it would end the wait below before the second controller
  // arrives.
  done = false;
  environment->CreateController(vanishing->Id(), [&](std::unique_ptr<WebController> made) {
    orphan = std::move(made);
    done = true;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return done; }));
  ASSERT_NE(orphan, nullptr);
  orphan->SetBounds({0, 0, 200, 100});
  orphan->View().NavigateToString("<body>shown</body>");
  vanishing.reset();  // the host closes its window before the editor
  RunLoopFor(300);
  // With the parent gone, resizing, focusing and closing must still return normally, since a host
  // may call them in this order.
  orphan->SetBoundsAndZoom({0, 0, 100, 50}, 1.25);
  orphan->MoveFocus();
  orphan->Close();
  RunLoopFor(100);
  EXPECT_EQ(Evaluate("document.title"), "\"own\"") << "the other view still works";
}

TEST_F(WebKitBackingTest, InTheClientAreaOfAWindowOfThisProcessTheViewIsAChildWidget) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* container = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), container);
  gtk_window_resize(GTK_WINDOW(window), 300, 200);
  // Showing the widgets also realizes them; before that the window has no GdkWindow to take an X
  // id from.
  gtk_widget_show_all(window);
  MarkClientContainer(window, container);
  const NativeWindow id = GDK_WINDOW_XID(gtk_widget_get_window(window));
  bool done = false;
  std::unique_ptr<WebKitWebController> inside;
  environment->CreateWebKitController(id, [&](std::unique_ptr<WebKitWebController> made) {
    inside = std::move(made);
    done = true;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return done; }));
  ASSERT_NE(inside, nullptr);
  // No plug means the view is not embedded through a window of its own but sits directly in the
  // marked container.
  EXPECT_EQ(inside->Plug(), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(inside->WebKitView())), container);
  inside->SetBounds({0, 0, 100, 50});  // the container sizes it
  inside->MoveFocus();
  inside->SetVisible(false);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(inside->WebKitView())));
  inside->Close();
  // Close takes the view out of the container, which stays alive until its window is destroyed
  // below.
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(container)), nullptr);
  gtk_widget_destroy(window);
}

TEST_F(WebKitBackingTest, WindowMetricsReadTheParentsSizeAndDensity) {
  X11WindowMetrics metrics;
  const std::optional<WindowMetrics::Size> size = metrics.ClientSize(parent.Id());
  // The size is that of the fixture's parent window, 320 by 240. An id without a window, or 0,
  // gives no size rather than an empty one.
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 320);
  EXPECT_EQ(size->height, 240);
  EXPECT_EQ(metrics.Dpi(parent.Id()), 96);
  EXPECT_FALSE(metrics.ClientSize(0x7fffff01).has_value());
  EXPECT_FALSE(metrics.ClientSize(0).has_value());
}

}  // namespace
}  // namespace platform
