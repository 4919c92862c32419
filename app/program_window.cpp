/*
 * Runs the standalone program's main window from opening to teardown, turning window events into
 * calls on the host and its plug-in. Editor sizes are logical and window sizes physical, so a size
 * crossing between them is multiplied or divided by the current scale. The close button, Quit and
 * a finished screenshot all end in Destroy, after which host and window are null; the event
 * handlers allow for that, so a late event does nothing.
 */
#include "app/program_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/command_ids.h"
#include "app/plugin_app.h"
#include "app/preferences_dialog.h"
#include "app/program_resources.h"
#include "app/standalone_host.h"
#include "app/window_screenshot.h"
#include "platform/file_io.h"
#include "platform/shell.h"
#include "webview/web_view2_host.h"

namespace plugkit {
namespace {

// Whether the picture shows anything but one colour: a page that has not
// painted yet is a plain area.
bool ShowsContent(const platform::CapturedImage& image) {
  std::set<std::uint32_t> colours;
  // Stops as soon as a second colour turns up. The fourth byte of each pixel is left out of the
  // comparison, and an image without pixels counts as showing nothing.
  for (std::size_t i = 0; i + 3 < image.pixels.size() && colours.size() < 2; i += 4) {
    colours.insert(image.pixels[i] | (image.pixels[i + 1] << 8) | (image.pixels[i + 2] << 16));
  }
  return colours.size() > 1;
}

std::string TemporaryFolder() {
  // With an error_code the lookup reports failure instead of throwing, and /tmp stands in.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : folder.string();
}

}  // namespace

ProgramWindow::ProgramWindow(std::unique_ptr<StandaloneHost> host, const ProgramWindowServices& services,
                             std::function<void()> onDestroyed)
    : host_(std::move(host)), services_(services), onDestroyed_(std::move(onDestroyed)) {}

ProgramWindow::~ProgramWindow() {
  // Dropped first, so that deleting this object tears down without calling back to its owner.
  onDestroyed_ = nullptr;
  Destroy();
}

float ProgramWindow::Scale() const { return window_ ? WindowDpiScale(services_.metrics, window_->Id()) : 1.0f; }

bool ProgramWindow::Create() {
  window_ = services_.windows.Create(kProgramTitle, *this);
  if (!window_) return false;
  // A borrowed pointer: Destroy clears it before the window goes.
  host_->mainWindow = window_.get();
  // The menu is set before the sizing below, whose frame measurements take in the menu bar.
  window_->SetMenu(MainMenu(), MainAccelerators());
  PluginAPP& plugin = *host_->plugin;
  plugin.AttachEditor(window_->ClientWindow());
  const float scale = Scale();
  ResizeForClient(static_cast<int>(static_cast<float>(plugin.viewWidth) * scale),
                  static_cast<int>(static_cast<float>(plugin.viewHeight) * scale), true);
  ApplySizeLimits();
  window_->Show();
  if (!host_->screenshotPath.empty()) window_->StartTimer(kScreenshotTimer, kScreenshotDelayMs);
  window_->StartTimer(kStreamWatchTimer, kStreamWatchIntervalMs);
  window_->RemoveMenuPopup(kDebugPopupPosition);
  return true;
}

void ProgramWindow::ResizeForClient(int width, int height, bool center) {
  const platform::WindowRect outer = window_->OuterRect();
  const platform::WindowRect client = window_->ClientRect();
  // What the window has around its client area is added on top: with 820 outside and 800 inside, a
  // wanted width of 1000 gives 1020.
  const int outerWidth = width + (outer.width - client.width);
  const int outerHeight = height + (outer.height - client.height);
  if (!center) {
    window_->Resize(outerWidth, outerHeight);
    return;
  }
  const platform::WindowRect screen = window_->PrimaryScreen();
  window_->MoveAndResize(screen.width / 2 - width / 2, screen.height / 2 - height / 2, outerWidth, outerHeight);
}

void ProgramWindow::ApplySizeLimits() {
  // The editor's limits hold for the client area; the menu bar comes on top.
  const PluginAPP& plugin = *host_->plugin;
  const float scale = Scale();
  const platform::WindowRect outer = window_->OuterRect();
  const platform::WindowRect client = window_->ClientRect();
  const int extraWidth = outer.width - client.width;
  const int extraHeight = outer.height - client.height;
  // The limits scale, the frame does not: a minimum width of 600 at scale 1.5 with 20 of frame
  // gives 920.
  const auto scaled = [scale](int size) { return static_cast<int>(static_cast<float>(size) * scale); };
  window_->SetSizeLimits(scaled(plugin.viewMinWidth) + extraWidth, scaled(plugin.viewMinHeight) + extraHeight,
                         scaled(plugin.viewMaxWidth) + extraWidth, scaled(plugin.viewMaxHeight) + extraHeight);
}

void ProgramWindow::Destroy() {
  // A call after the teardown finds both gone and returns, so onDestroyed_ does not run again.
  if (!window_ && !host_) return;
  if (host_) {
    // Detached while the plug-in and the window both still exist.
    host_->plugin->DetachEditor();
    host_->mainWindow = nullptr;
  }
  // The host goes before the window: the stream fades out and the plug-in
  // writes what it still has to.
  host_.reset();
  window_.reset();
  if (onDestroyed_) onDestroyed_();
}

void ProgramWindow::BringToFront() {
  if (window_) window_->BringToFront();
}

void ProgramWindow::OnCommand(int command) {
  if (!host_) return;
  PluginAPP& plugin = *host_->plugin;
  switch (command) {
    case kCommandAbout:
      if (!plugin.HandleAboutRequest()) {
        services_.messageBox.Show(window_->Id(), AboutText(), kProgramTitle, platform::MessageBoxButtons::Ok);
      }
      break;
    case kCommandPreferences:
      ShowPreferences();
      break;
    case kCommandQuit:
      // Deletes the plug-in that the reference above names, so nothing after this may use it.
      Destroy();
      break;
    case kCommandReadManual:
      if (!plugin.HandleHelpRequest()) {
        services_.messageBox.Show(window_->Id(), "See the manual", kProgramTitle, platform::MessageBoxButtons::Ok);
      }
      break;
    case kCommandSaveScreenshot:
      SaveScreenshot();
      break;
    default:
      break;
  }
}

void ProgramWindow::ShowPreferences() {
  PreferencesDialog dialog(*host_);
  const platform::NativeWindow owner = window_->Id();
  // host_ is tested after the modal loop has returned, in case the window was torn down while the
  // dialog was open. Results other than OK write no file here.
  if (services_.dialogs.RunModal(owner, PreferencesDialogTemplate(), dialog) == kControlOk && host_) {
    host_->StoreSettingsFile();
  }
}

void ProgramWindow::OnResized(platform::ResizeKind kind, int clientWidth, int clientHeight) {
  if (!host_ || !window_ || kind == platform::ResizeKind::Minimized) return;
  PluginAPP& plugin = *host_->plugin;
  if (!plugin.hostCanResize) return;
  const float scale = Scale();
  // Physical to logical: a client width of 1200 at scale 1.5 reaches the plug-in as 800.
  plugin.HandleParentResize(static_cast<int>(static_cast<float>(clientWidth) / scale),
                            static_cast<int>(static_cast<float>(clientHeight) / scale));
}

void ProgramWindow::OnScaleChanged() {
  if (!host_) return;
  const PluginAPP& plugin = *host_->plugin;
  const float scale = Scale();
  // The editor keeps its logical size, so a width of 800 goes from 800 to 1600 pixels when the
  // scale goes from 1 to 2. The window is not centred again, and the limits follow because they
  // are physical too.
  ResizeForClient(static_cast<int>(static_cast<float>(plugin.viewWidth) * scale),
                  static_cast<int>(static_cast<float>(plugin.viewHeight) * scale), false);
  ApplySizeLimits();
}

void ProgramWindow::OnCloseRequested() { Destroy(); }

void ProgramWindow::OnTimer(int timerId) {
  if (!host_) return;
  if (timerId == kStreamWatchTimer) {
    host_->CheckStreamAlive();
  } else if (timerId == kScreenshotTimer) {
    // May end in Destroy, so nothing after it may rely on the host or the window.
    TakeModeScreenshot();
  }
}

bool ProgramWindow::PageShown() {
  PluginAPP& plugin = *host_->plugin;
  if (plugin.pageLoads == 0) return false;
  // Asked once: a repeat on every retry would record a newer paint count each time and push the
  // goal further away.
  if (!askedPage_) {
    askedPage_ = true;
    // The answer comes back later, perhaps after this object is deleted, which the lifetime watch
    // catches, or after Destroy, which the window test catches.
    plugin.RunScript("0", [this, life = life_.Watch()](const char*) {
      if (!life.Alive() || !window_) return;
      pageCaughtUp_ = true;
      paintsWhenCaughtUp_ = window_->ClientPaints();
    });
  }
  // If the answer came at 12 paints, a count of 12 is still too early and 13 is enough.
  return pageCaughtUp_ && window_->ClientPaints() > paintsWhenCaughtUp_;
}

void ProgramWindow::TakeModeScreenshot() {
  // The page paints some time after it has loaded and built itself: wait
  // (bounded) for a frame that shows it.
  const bool shown = PageShown();
  const std::optional<platform::CapturedImage> image = services_.capture.CaptureClientArea(window_->ClientWindow());
  // Any one missing sign means another try: the page not caught up, no image, or a single colour.
  // Once the patience is used up, the picture is taken as it is.
  if ((!shown || !image || !ShowsContent(*image)) && screenshotWaitedMs_ < kScreenshotPatienceMs) {
    // The first tick accounts for the 500 ms start delay, later ones for 100 ms each, so 96
    // retries bring the sum to 10000 and the next tick goes on to save.
    screenshotWaitedMs_ += screenshotWaitedMs_ == 0 ? kScreenshotDelayMs : kScreenshotRetryMs;
    window_->StartTimer(kScreenshotTimer, kScreenshotRetryMs);
    return;
  }
  window_->StopTimer(kScreenshotTimer);
  // Captures afresh; the image above served for the test alone. A failure is logged and the
  // program still ends, so a run in this mode does not hang.
  if (!CaptureWindowToPng(services_.capture, window_->ClientWindow(), host_->screenshotPath)) {
    host_->plugin->log.Write(platform::LogLevel::Error, "the screenshot could not be saved to \"%s\"",
                             host_->screenshotPath.c_str());
  }
  Destroy();
}

void ProgramWindow::SaveScreenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = ScreenshotFileName(TemporaryFolder(), local);
  // An empty path skips the capture and joins a failed capture or write in the one error box
  // below.
  const std::optional<std::vector<std::uint8_t>> png =
      path.empty() ? std::nullopt : CaptureWindowPng(services_.capture, window_->ClientWindow());
  if (!png || !platform::WriteNewPrivateFile(path, png->data(), png->size())) {
    services_.messageBox.Show(window_->Id(), "Failed to save screenshot", "Error", platform::MessageBoxButtons::Ok);
    return;
  }
  const std::string question = "Screenshot saved to:\n" + path + "\n\nOpen it?";
  if (services_.messageBox.Show(window_->Id(), question, "Screenshot Saved", platform::MessageBoxButtons::YesNo) ==
      platform::MessageBoxAnswer::Yes) {
    // Uses just the path and the shell, so it does not depend on the window still being there
    // after the question.
    services_.shell.OpenLocalFile(path.c_str());
  }
}

}  // namespace plugkit
