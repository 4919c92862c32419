/*
 * Checks where a download is saved and what the owner hears of it, with a fake engine in place of
 * a browser. SetUp opens a view; a test then fires a download at the fake controller, reads the
 * path and cancel mark the host answers with, and drives progress and end by hand. The desktop
 * folder is real, so name clashes are decided against files on disk, but starting a download
 * writes nothing there. The tests after the fixture's call the naming and escaping functions
 * directly.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_web_engine.h"
#include "tests/support/temporary_folder.h"
#include "tests/webview/fake_host_services.h"
#include "tests/webview/recording_web_view_owner.h"
#include "webview/download_file_name.h"
#include "webview/html_escape.h"
#include "webview/web_view2_host.h"

namespace plugkit {
namespace {

using platform::FakeWebDownload;
using platform::WebDownloadState;
using testsupport::FakeHostServices;
using testsupport::RecordingWebViewOwner;
using testsupport::TemporaryFolder;

// An empty file `name` in `folder`.
void Touch(const TemporaryFolder& folder, const std::string& name) {
  // The file only has to exist, so the descriptor is closed again unwritten. A failed ASSERT here
  // leaves this helper, not the test that called it.
  const int fd = open((folder.Path() + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << name;
  close(fd);
}

// The fakes live in the base class and owner is declared before host, so the host is destroyed
// before everything it was built with.
class WebView2DownloadTest : public testing::Test, protected FakeHostServices {
 protected:
  void SetUp() override {
    ASSERT_FALSE(desktop.Path().empty());
    // The fake folders must name the real temporary folder before any download starts, because the
    // host takes its default place from there.
    folders.desktop = desktop.Path();
    host = std::make_unique<WebView2Host>(owner, services);
    host->CreateView(1);
    engine.CompleteNextEnvironment();
    view = static_cast<platform::FakeWebEnvironment&>(*shared.environment).CompleteNextController();
    ASSERT_NE(view, nullptr);
  }

  // The default argument is evaluated at each call, so a test that passes no download gets a fresh
  // one.
  platform::DownloadStarting Start(const std::string& mimeType, const std::string& proposed,
                                   std::shared_ptr<FakeWebDownload> download = std::make_shared<FakeWebDownload>()) {
    return view->FireDownloadStarting(mimeType, proposed, std::move(download));
  }

  // Stands for the Desktop.
  TemporaryFolder desktop{"desktop."};
  RecordingWebViewOwner owner;
  std::unique_ptr<WebView2Host> host;
  platform::FakeWebController* view = nullptr;
};

TEST_F(WebView2DownloadTest, ADownloadGoesToTheDesktopAndReportsItsProgressAndEnd) {
  auto download = std::make_shared<FakeWebDownload>();
  // downloadFolder is empty, so the owner leaves the path untouched and the desktop is used.
  const platform::DownloadStarting started = Start("audio/wav", "/home/u/Downloads/scene.orrinvale", download);
  EXPECT_TRUE(started.handled);
  EXPECT_FALSE(started.cancel);
  EXPECT_EQ(owner.mimeTypesAsked, std::vector<std::string>{"audio/wav"});
  EXPECT_EQ(owner.namesOffered, std::vector<std::string>{"scene.orrinvale"});
  const std::string expected = desktop.Path() + "/scene.orrinvale";
  EXPECT_EQ(started.resultFilePath, expected);
  ASSERT_NE(download->Events(), nullptr);

  download->Receive(100, 400);
  download->Receive(400, 400);
  EXPECT_EQ(owner.progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{100, 400}, {400, 400}}));
  // InProgress is not an end: nothing is reported and the subscription stays, or Completed could
  // not arrive afterwards.
  download->Finish(WebDownloadState::InProgress);
  EXPECT_TRUE(owner.done.empty());
  download->Finish(WebDownloadState::Completed);
  EXPECT_EQ(owner.done, std::vector<std::string>{expected});
  EXPECT_TRUE(owner.failed.empty());
  EXPECT_EQ(download->Events(), nullptr) << "its subscriptions end with it";
}

TEST_F(WebView2DownloadTest, ARefusedTypeIsCancelledButStillGetsItsPathAndItsEnd) {
  owner.allowDownloads = false;
  auto download = std::make_shared<FakeWebDownload>();
  // Backslashes separate folders too, so only page.html is left of the proposal.
  const platform::DownloadStarting started = Start("text/html", "C:\\Users\\u\\Downloads\\page.html", download);
  EXPECT_TRUE(started.cancel);
  EXPECT_EQ(started.resultFilePath, desktop.Path() + "/page.html");
  download->Finish(WebDownloadState::Interrupted);
  EXPECT_EQ(owner.failed, std::vector<std::string>{desktop.Path() + "/page.html"});
}

TEST_F(WebView2DownloadTest, AnExistingFileIsNeverOverwritten) {
  Touch(desktop, "scene.orrinvale");
  Touch(desktop, "scene (1).orrinvale");
  Touch(desktop, "README");
  // The plain name and number 1 are both taken, so the search goes on to 2.
  EXPECT_EQ(Start("application/octet-stream", "/d/scene.orrinvale").resultFilePath,
            desktop.Path() + "/scene (2).orrinvale");
  // Without an extension the number goes at the very end.
  EXPECT_EQ(Start("text/plain", "/d/README").resultFilePath, desktop.Path() + "/README (1)");
  ASSERT_EQ(symlink("/nonexistent/target", (desktop.Path() + "/dangling.wav").c_str()), 0);
  EXPECT_EQ(Start("audio/wav", "dangling.wav").resultFilePath, desktop.Path() + "/dangling (1).wav")
      << "a dangling link counts as taken";

  // The owner's own folder gets the same rule.
  owner.downloadFolder = desktop.Path();
  // Still number 1, as the earlier answer for README created no file.
  EXPECT_EQ(Start("text/plain", "/x/README").resultFilePath, desktop.Path() + "/README (1)");
}

TEST_F(WebView2DownloadTest, OverlappingDownloadsEachReportTheirOwnEndAndAGoneHostHearsNothing) {
  auto first = std::make_shared<FakeWebDownload>();
  auto second = std::make_shared<FakeWebDownload>();
  Start("audio/wav", "a.wav", first);
  Start("audio/wav", "b.wav", second);
  first->Finish(WebDownloadState::Completed);
  EXPECT_EQ(owner.done, std::vector<std::string>{desktop.Path() + "/a.wav"});
  EXPECT_NE(second->Events(), nullptr);
  host.reset();
  // Destroying the host ends the subscription of the unfinished download, so its later end reaches
  // nobody.
  EXPECT_EQ(second->Events(), nullptr);
  second->Finish(WebDownloadState::Completed);
  EXPECT_EQ(owner.done.size(), 1u);
}

TEST(SafeDownloadFileName, KeepsOnlyASafeBaseName) {
  // Leading dots and spaces, control characters and broken UTF-8 bytes are dropped; a name with
  // nothing left becomes "download".
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Downloads/scene.orrinvale", "scene.orrinvale"},
      {"C:\\Users\\u\\Downloads\\scene.orrinvale", "scene.orrinvale"},
      {"../../.bashrc", "bashrc"},
      {"...", "download"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
      {" .hidden name.wav", "hidden name.wav"},
      {"a\tb\nc\x7f" "d\x01.wav", "abcd.wav"},
      {"caf\xC3\xA9.wav", "caf\xC3\xA9.wav"},
      {"bad\xC3(\xFF.wav", "bad(.wav"},
      {"c1\xC2\x85" "control.wav", "c1control.wav"},
      {"<script>.html", "<script>.html"},
  };
  for (const auto& [proposed, safe] : cases) {
    EXPECT_EQ(SafeDownloadFileName(proposed), safe) << proposed;
  }

  // 300 + 10 bytes exceed the limit of 255, so the stem shrinks to 245 and the extension stays
  // whole.
  const std::string longStem(300, 's');
  const std::string cut = SafeDownloadFileName(longStem + ".orrinvale");
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(cut.size() - 10), ".orrinvale") << "the extension is kept";
  // The last character takes bytes 255 to 257; a cut at 255 would split it, so all of it goes.
  const std::string wide = SafeDownloadFileName(std::string(254, 'w') + "\xE2\x82\xAC");
  EXPECT_EQ(wide, std::string(254, 'w')) << "never cut inside a character";
}

TEST(UnusedDownloadPath, KeepsTheNameWithinTheLimitWhenNumbering) {
  TemporaryFolder folder{"desktop."};
  // This name already fills 255 bytes. The ending " (1).wav" needs 8, so the stem must give up 4
  // of its 251.
  const std::string name = std::string(251, 'n') + ".wav";
  Touch(folder, name);
  const std::string numbered = UnusedDownloadPath(folder.Path() + "/" + name);
  const std::string numberedName = numbered.substr(folder.Path().size() + 1);
  EXPECT_EQ(numberedName.size(), 255u);
  EXPECT_EQ(numberedName.substr(numberedName.size() - 8), " (1).wav");
}

TEST(HtmlEscape, WritesMarkupCharactersAsReferences) {
  // An ampersand written as part of a reference must not be escaped again, or &lt; would turn into
  // &amp;lt;.
  EXPECT_EQ(HtmlEscape("Downloaded file to /home/u/Desktop/<b>&\"'x'.wav\n"),
            "Downloaded file to /home/u/Desktop/&lt;b&gt;&amp;&quot;&#39;x&#39;.wav\n");
  EXPECT_EQ(HtmlEscape("plain"), "plain");
}

}  // namespace
}  // namespace plugkit
