#pragma once

#include <memory>

#include "platform/remote/remote_file_dialog.h"
#include "platform/remote/remote_key_poster.h"
#include "platform/remote/remote_shell.h"
#include "platform/remote/remote_web_engine.h"
#include "platform/remote/remote_window_metrics.h"
#include "platform/remote/webhost_link.h"
#include "platform/remote/webhost_process.h"
#include "platform/ui_scheduler.h"

namespace platform {

// Everything one plug-in instance shows its editor with, through its
// module's editor helper: the web engine, the file dialogs, the key poster,
// the shell and the window metrics, all served from the instance's UI
// scheduler. What
// they made (environments, controllers) may outlive this object; they then
// do nothing. Destroy it before the scheduler. UI thread only.
class RemoteEditorServices {
 public:
  explicit RemoteEditorServices(UiScheduler& scheduler, WebHostProcess& process = WebHostProcess::OfModule(),
                                WebHostLink::Timing timing = {});
  ~RemoteEditorServices();
  RemoteEditorServices(const RemoteEditorServices&) = delete;
  RemoteEditorServices& operator=(const RemoteEditorServices&) = delete;

  WebEngine& Engine() { return engine_; }
  FileDialog& Dialogs() { return dialogs_; }
  KeyPoster& Keys() { return keys_; }
  Shell& DesktopShell() { return shell_; }
  const WindowMetrics& Metrics() const { return metrics_; }
  WebHostLink& Link() { return *link_; }
  // Where the helper's failures are told (the instance's log; nullptr:
  // nowhere); log outlives its use.
  void LogTo(LogSink* log) { link_->LogTo(log); }

 private:
  const std::shared_ptr<WebHostLink> link_;
  RemoteWebEngine engine_;
  RemoteFileDialog dialogs_;
  RemoteKeyPoster keys_;
  RemoteShell shell_;
  RemoteWindowMetrics metrics_;
};

}  // namespace platform
