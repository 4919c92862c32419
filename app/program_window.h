#pragma once

#include <functional>
#include <memory>

#include "platform/dialog_controls.h"
#include "platform/lifetime.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/window_capture.h"
#include "platform/window_metrics.h"

namespace platform {
class Shell;
}

namespace plugkit {

class StandaloneHost;

// What the main window works with; all outlive it.
struct ProgramWindowServices {
  platform::MainWindowFactory& windows;
  platform::DialogRunner& dialogs;
  platform::MessageBox& messageBox;
  platform::WindowCapture& capture;
  platform::Shell& shell;
  const platform::WindowMetrics& metrics;
};

// The program's main window: it embeds the plug-in's editor, keeps the
// editor's size in step with the window and its DPI, runs the menu commands
// and, in screenshot mode, captures itself and ends the program. It owns the
// host from its creation on and deletes it when the window goes. UI thread
// only.
class ProgramWindow final : public platform::MainWindowEvents {
 public:
  // The stream watch that notices an audio server going away.
  static constexpr int kStreamWatchTimer = 1002;
  static constexpr int kStreamWatchIntervalMs = 1000;
  // Screenshot mode waits at most this long for the page to show.
  static constexpr int kScreenshotPatienceMs = 10000;
  static constexpr int kScreenshotRetryMs = 100;

  // onDestroyed runs once the window and the host are gone.
  ProgramWindow(std::unique_ptr<StandaloneHost> host, const ProgramWindowServices& services,
                std::function<void()> onDestroyed);
  ~ProgramWindow() override;
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // Opens the window with the editor inside, centred at the editor's size,
  // and takes the "&Debug" popup off the menu bar. False without a
  // windowing system.
  bool Create();
  // The teardown: the editor detached, the host deleted (its stream faded
  // out, its ports closed, the plug-in gone), then onDestroyed.
  void Destroy();
  // A later copy of the program asked for the window.
  void BringToFront();
  bool Exists() const { return window_ != nullptr; }
  platform::MainWindow* Window() const { return window_.get(); }
  StandaloneHost* Host() const { return host_.get(); }

  // Save Screenshot: a PNG in the temporary folder, then the offer to open
  // it, or "Failed to save screenshot".
  void SaveScreenshot();

  void OnCommand(int command) override;
  void OnResized(platform::ResizeKind kind, int clientWidth, int clientHeight) override;
  void OnScaleChanged() override;
  void OnCloseRequested() override;
  void OnTimer(int timerId) override;

 private:
  float Scale() const;
  // The outer size that gives the client area width x height (physical).
  void ResizeForClient(int width, int height, bool center);
  void ApplySizeLimits();
  void ShowPreferences();
  void TakeModeScreenshot();
  // Whether the page shows what it was sent at its load: it has loaded, it
  // has run every script sent then, and a frame has been painted since.
  bool PageShown();

  std::unique_ptr<StandaloneHost> host_;
  const ProgramWindowServices services_;
  std::function<void()> onDestroyed_;
  std::unique_ptr<platform::MainWindow> window_;
  int screenshotWaitedMs_ = 0;
  // Screenshot mode: a script sent after the page's load has come back, so
  // the page has taken everything sent at the load; the client area had
  // been painted this often then.
  bool pageCaughtUp_ = false;
  bool askedPage_ = false;
  int paintsWhenCaughtUp_ = 0;
  platform::Lifetime life_;
};

}  // namespace plugkit
