// The main window over fakes: placement at the editor's size, the menu and
// accelerators, resizing, the commands, the teardown and screenshots.
#include "app/program_window.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/plugin_app.h"
#include "app/standalone_host.h"
#include "platform/fake/fake_audio_midi_devices.h"
#include "platform/fake/fake_dialog_controls.h"
#include "platform/fake/fake_main_window.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_services.h"
#include "tests/app/probe_plugin.h"
#include "tests/support/folder_fixture.h"
#include "tests/webview/recording_web_view_host.h"

namespace {

using namespace plugkit;
using platform::FakeMainWindow;

// A picture of two colours, as a painted page gives.
platform::CapturedImage Picture(int width, int height) {
  // Four bytes a pixel in the order blue, green, red, alpha. Alpha stays 0, so the opaque file
  // expected later shows that alpha is set on the way.
  platform::CapturedImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = 10;                                 // blue
    // The halves differ because a picture of one colour is not accepted as a painted page.
    image.pixels[i + 2] = i < image.pixels.size() / 2 ? 200 : 20;  // red
  }
  return image;
}

class ProgramWindowTest : public testsupport::FolderFixture {
 protected:
  ProgramWindowTest() : FolderFixture("program-window-") { folders.localAppData = folder.string(); }

  void Open(const std::string& screenshotPath = "") {
    auto built = StandaloneHost::Build(hostServices, [&](const InstanceContext& context) {
      auto plugin = std::make_unique<testsupport::ProbePlugin>(context);
      // The host takes ownership of the probe, and ProgramWindow of the host, so this is a
      // borrowed pointer: the tests use it only before the teardown.
      probe = plugin.get();
      return plugin;
    });
    built->noAudioIO = true;
    built->screenshotPath = screenshotPath;
    built->Bootstrap();
    program = std::make_unique<ProgramWindow>(std::move(built), windowServices, [this] { ++destroyed; });
    ASSERT_TRUE(program->Create());
    window = windows.last;
  }

  platform::FakeUserFolders folders;
  platform::FakeAudioMidiDevices devices;
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  platform::FakeMainWindowFactory windows;
  platform::FakeDialogRunner dialogs;
  platform::FakeWindowCapture capture;
  platform::FakeShell shell;
  testsupport::RecordingHostFactory views;
  // Built from the fakes above, so it must be declared after them; program comes later still and
  // is therefore destroyed before them.
  StandaloneServices hostServices{devices, messages, metrics, {.userFolders = &folders}, views.Factory()};
  ProgramWindowServices windowServices{windows, dialogs, messages, capture, shell, metrics};
  std::unique_ptr<ProgramWindow> program;
  FakeMainWindow* window = nullptr;
  testsupport::ProbePlugin* probe = nullptr;
  int destroyed = 0;
};

TEST_F(ProgramWindowTest, OpensCentredAtTheEditorSizeWithOptionsAndHelpOnly) {
  Open();
  EXPECT_EQ(windows.titles, std::vector<std::string>{"Orrinvale"});
  EXPECT_TRUE(window->shown);
  EXPECT_EQ(window->clientWidth, 1000);
  EXPECT_EQ(window->clientHeight, 600);
  // The fake screen is 1920 by 1080, so the 1000 by 600 editor lands at 460, 240.
  EXPECT_EQ(window->left, 1920 / 2 - 500);
  EXPECT_EQ(window->top, 1080 / 2 - 300);
  ASSERT_EQ(window->popups.size(), 2u);
  EXPECT_EQ(window->popups[0].text, "&Options");
  EXPECT_EQ(window->popups[1].text, "&Help");
  EXPECT_EQ(window->accelerators.size(), 6u) << "the removed popup's keys stay";
  ASSERT_TRUE(window->limits.has_value());
  EXPECT_EQ(window->limits->left, 400);
  // left and top carry the smallest size, from the 400 by 200 in the probe's configuration; the
  // height grows by that of the menu bar.
  EXPECT_EQ(window->limits->top, 200 + FakeMainWindow::kMenuBarHeight);
  EXPECT_EQ(program->Host()->mainWindow, window);
  EXPECT_FALSE(window->timers.count(kScreenshotTimer));
}

TEST_F(ProgramWindowTest, OnAScaledScreenTheClientAreaIsScaledAndResizesReachTheEditorUnscaled) {
  // 0x1000 is the fake window's handle. 192 dpi is twice the usual 96, so the width of 1000
  // becomes 2000 and the largest width of 2000 becomes 4000.
  metrics.dpi[0x1000] = 192;
  Open();
  EXPECT_EQ(window->clientWidth, 2000);
  EXPECT_EQ(window->limits->width, 4000);
  program->OnResized(platform::ResizeKind::Restored, 1600, 1000);
  program->OnResized(platform::ResizeKind::Minimized, 10, 10);
  program->OnResized(platform::ResizeKind::Maximized, 3000, 2000);
  // Sizes are halved on their way to the editor: 1600 by 1000 arrives as 800 by 500. The minimized
  // 10 by 10 must not arrive, or the editor would shrink to almost nothing.
  EXPECT_EQ(probe->parentSizes, (std::vector<std::pair<int, int>>{{800, 500}, {1500, 1000}}));
  EXPECT_EQ(probe->viewWidth, 1000) << "dragging the frame keeps the stored editor size";
  metrics.dpi[0x1000] = 96;
  // Uses the stored 1000 by 600 times the new scale of 1, not the 1500 by 1000 of the last resize.
  program->OnScaleChanged();
  EXPECT_EQ(window->clientWidth, 1000) << "the stored editor size at the new scale";
  EXPECT_EQ(window->clientHeight, 600);
}

TEST_F(ProgramWindowTest, AboutAndManualFallBackToTheirMessagesAndQuitTearsDown) {
  Open();
  program->OnCommand(kCommandAbout);
  program->OnCommand(kCommandReadManual);
  program->OnCommand(kCommandLiveEdit);
  // Three commands but two boxes: kCommandLiveEdit shows none.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].caption, "Orrinvale");
  EXPECT_NE(messages.shown[0].text.find("Orrinvale"), std::string::npos);
  EXPECT_EQ(messages.shown[1].text, "See the manual");
  EXPECT_EQ(messages.shown[1].owner, 0x1000u);
  program->OnCommand(kCommandQuit);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(program->Exists());
  EXPECT_EQ(program->Host(), nullptr);
  // The host is already gone here, so a late close request must do nothing.
  program->OnCloseRequested();
  EXPECT_EQ(destroyed, 1) << "the teardown runs once";
}

TEST_F(ProgramWindowTest, PreferencesOkWritesTheSettingsAndCancelDoesNot) {
  Open();
  dialogs.play = [](platform::FakeDialogControls& dialog) {
    // The choice is made before the cancel, so a dialog that stored it at once would be caught
    // below. Cancel is tried first because after an OK the 1024 would already be in the file.
    dialog.ChooseText(kControlBufferSize, "1024");
    dialog.Click(kControlCancel);
  };
  program->OnCommand(kCommandPreferences);
  EXPECT_EQ(dialogs.captions, std::vector<std::string>{"Preferences"});
  EXPECT_EQ(dialogs.owners[0], 0x1000u);
  EXPECT_EQ(Content("Orrinvale/settings.ini").find("buffer=1024"), std::string::npos);
  dialogs.play = [](platform::FakeDialogControls& dialog) {
    dialog.ChooseText(kControlBufferSize, "1024");
    dialog.Click(kControlOk);
  };
  program->OnCommand(kCommandPreferences);
  EXPECT_NE(Content("Orrinvale/settings.ini").find("buffer=1024"), std::string::npos);
}

TEST_F(ProgramWindowTest, ScreenshotModeWaitsForAFrameOfTheLoadedPageThenWritesItAndEnds) {
  Open(PathOf("shot.png"));
  // The test fires this 500 ms timer by hand and removes one obstacle at a time: the page load,
  // the page's answer, a new frame, a picture of more than one colour.
  ASSERT_EQ(window->timers.at(kScreenshotTimer), 500);
  ASSERT_NE(views.last, nullptr) << "the editor is attached";
  capture.image = Picture(40, 20);
  window->Fire(kScreenshotTimer);
  EXPECT_EQ(destroyed, 0) << "the page has not loaded";
  probe->HandlePageLoaded();
  window->Fire(kScreenshotTimer);
  ASSERT_FALSE(views.last->completions.empty());
  EXPECT_EQ(destroyed, 0) << "the page has not run what was sent at its load";
  // Answers the last thing sent at the load, which tells the window that the page has run it.
  views.last->completions.back()("0");
  window->Fire(kScreenshotTimer);
  EXPECT_EQ(destroyed, 0) << "no frame since";
  window->paints = 1;
  capture.image = platform::CapturedImage{4, 2, std::vector<std::uint8_t>(32, 255)};
  window->Fire(kScreenshotTimer);
  EXPECT_EQ(destroyed, 0) << "a plain area is no page";
  EXPECT_FALSE(std::filesystem::exists(PathOf("shot.png")));
  capture.image = Picture(40, 20);
  window->Fire(kScreenshotTimer);
  EXPECT_EQ(destroyed, 1);
  int width = 0;
  int height = 0;
  int components = 0;
  stbi_uc* pixels = stbi_load(PathOf("shot.png").c_str(), &width, &height, &components, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(components, 4);
  // The capture starts with blue 10 and the file with red 200: the channels are swapped on the
  // way.
  EXPECT_EQ(pixels[0], 200) << "red first";
  EXPECT_EQ(pixels[2], 10);
  EXPECT_EQ(pixels[3], 255) << "opaque";
  stbi_image_free(pixels);
}

TEST_F(ProgramWindowTest, ScreenshotModeGivesUpWaitingAndAFolderThatIsMissingStillEndsTheProgram) {
  Open(PathOf("missing/shot.png"));
  capture.image.reset();
  // Neither a page load nor a picture ever comes, so the program must give up by itself. 200
  // firings at 500 ms stand for 100 seconds, and the bound keeps a failing test from looping for
  // ever.
  for (int i = 0; i < 200 && destroyed == 0; ++i) window->Fire(kScreenshotTimer);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
}

TEST_F(ProgramWindowTest, SaveScreenshotOffersToOpenTheFileOrSaysItFailed) {
  const char* given = getenv("TMPDIR");
  // Copied at once, since setenv may invalidate the pointer from getenv. An empty value is treated
  // like none when it is put back.
  const std::string temporary = given ? given : "";
  setenv("TMPDIR", folder.c_str(), 1);
  Open();
  capture.image = Picture(8, 8);
  messages.answers = {platform::MessageBoxAnswer::Yes};
  program->OnCommand(kCommandSaveScreenshot);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Screenshot Saved");
  EXPECT_EQ(messages.shown[0].buttons, platform::MessageBoxButtons::YesNo);
  const std::string text = messages.shown[0].text;
  ASSERT_EQ(text.find("Screenshot saved to:\n" + folder.string() + "/Orrinvale_screenshot_"), 0u) << text;
  // The heading with its line break is 21 characters long, so the path starts there and ends
  // before the blank line.
  const std::string path = text.substr(21, text.find("\n\nOpen it?") - 21);
  EXPECT_TRUE(std::filesystem::exists(path));
  // Only the owner may read or write the file, as a temporary folder may be shared with other
  // users.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(shell.openedFiles, std::vector<std::string>{path});

  // A temporary folder named with a separator at its end.
  setenv("TMPDIR", (folder.string() + "/").c_str(), 1);
  program->OnCommand(kCommandSaveScreenshot);
  // The expected text has a single separator; a doubled one would give no match at position 0.
  EXPECT_EQ(messages.shown.back().text.find("Screenshot saved to:\n" + folder.string() + "/Orrinvale_screenshot_"), 0u)
      << messages.shown.back().text;

  capture.image.reset();  // a minimized window has no area
  program->OnCommand(kCommandSaveScreenshot);
  EXPECT_EQ(messages.shown.back().text, "Failed to save screenshot");
  EXPECT_EQ(messages.shown.back().caption, "Error");

  // A folder so long that the name would be cut: refused, not written
  // elsewhere.
  const std::string deep = folder.string() + "/" + std::string(250, 'd') + "/" + std::string(250, 'e');
  // Two names of 250 characters, since one of 500 would exceed the 255 that common file systems
  // allow for a name.
  std::filesystem::create_directories(deep);
  setenv("TMPDIR", deep.c_str(), 1);
  capture.image = Picture(8, 8);
  program->OnCommand(kCommandSaveScreenshot);
  EXPECT_EQ(messages.shown.back().text, "Failed to save screenshot");
  EXPECT_TRUE(std::filesystem::is_empty(deep));
  if (temporary.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", temporary.c_str(), 1);
  }
}

}  // namespace
