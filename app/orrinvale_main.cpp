// The standalone program: one running copy per user, the host with the
// synthesizer and its devices, the main window with the editor, and the
// GLib main loop until the window goes.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/command_line.h"
#include "app/program_window.h"
#include "app/standalone_host.h"
#include "platform/linux/flock_instance_lock.h"
#include "platform/linux/gdk_window_capture.h"
#include "platform/linux/gio_network_status.h"
#include "platform/linux/gio_shell.h"
#include "platform/linux/glib_ui_scheduler.h"
#include "platform/linux/gtk_dialog_runner.h"
#include "platform/linux/gtk_file_dialog.h"
#include "platform/linux/gtk_main_window.h"
#include "platform/linux/gtk_message_box.h"
#include "platform/linux/gtk_modal_loops.h"
#include "platform/linux/rt_audio_midi_devices.h"
#include "platform/linux/stderr_log_sink.h"
#include "platform/linux/webkit_web_engine.h"
#include "platform/linux/x11_window_metrics.h"
#include "platform/linux/xdg_user_folders.h"
#include "synth/orrinvale.h"
#include "webview/shared_environment.h"
#include "webview/web_view2_host.h"

namespace {

// A session that ends, a service manager or Ctrl+C: the program ends as
// when the user closes the window, also from inside a box or dialog.
struct ProgramEnd {
  GMainLoop* loop;
  platform::GtkModalLoops& modals;
  bool requested = false;
};

gboolean EndOnSignal(gpointer data) {
  auto* end = static_cast<ProgramEnd*>(data);
  end->requested = true;
  // The modals' loops return first; the outer one then returns to main,
  // which tears down with nothing of the program's on the stack.
  end->modals.EndAll();
  g_main_loop_quit(end->loop);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // The editor's view embeds into X11 windows.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Orrinvale needs an X11 display: none could be opened (is DISPLAY set?)\n");
    return 1;
  }

  platform::FlockInstanceLock instanceLock(platform::FlockInstanceLock::DefaultFolder(), "orrinvale");
  if (!instanceLock.Acquire()) {
    instanceLock.AskHolderToComeForward();
    return 0;
  }
  plugkit::ProgramWindow* shown = nullptr;
  instanceLock.Listen([&shown] {
    if (shown != nullptr) shown->BringToFront();
  });

  platform::XdgUserFolders folders;
  platform::GlibUiScheduler scheduler;
  platform::GioShell shell;
  platform::StderrLogSink log(platform::StderrLogSink::LevelFromEnvironment());
  platform::GtkFileDialog fileDialog(&log);
  platform::X11WindowMetrics metrics;
  platform::GioNetworkStatus network;
  platform::WebKitWebEngine engine;
  plugkit::SharedEnvironment sharedEnvironment;
  const plugkit::WebView2HostServices webServices{engine, sharedEnvironment, folders, metrics, shell, network};
  platform::RtAudioMidiDevices devices;
  platform::GtkModalLoops modals;
  platform::GtkMessageBox messageBox(modals);
  platform::GtkMainWindowFactory windows;
  platform::GtkDialogRunner dialogs(modals);
  platform::GdkWindowCapture capture;

  plugkit::HostServices pluginServices;
  pluginServices.uiScheduler = &scheduler;
  pluginServices.fileDialog = &fileDialog;
  pluginServices.shell = &shell;
  pluginServices.userFolders = &folders;
  pluginServices.logSink = &log;
  // A project or folder list that could not be saved is reported in a box.
  pluginServices.messageBox = &messageBox;
  const plugkit::StandaloneServices hostServices{devices, messageBox, metrics, pluginServices,
                                                 plugkit::MakeWebView2HostFactory(webServices)};
  const plugkit::ProgramWindowServices windowServices{windows, dialogs, messageBox, capture, shell, metrics};

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // From before the start, whose boxes may be the first thing shown.
  ProgramEnd end{loop, modals};
  const guint signalSources[] = {g_unix_signal_add(SIGTERM, &EndOnSignal, &end),
                                 g_unix_signal_add(SIGINT, &EndOnSignal, &end),
                                 g_unix_signal_add(SIGHUP, &EndOnSignal, &end)};
  std::unique_ptr<plugkit::ProgramWindow> program;
  try {
    std::unique_ptr<plugkit::StandaloneHost> host =
        plugkit::StandaloneHost::Build(hostServices, [](const plugkit::InstanceContext& context) {
          return std::make_unique<Orrinvale>(context);
        });
    const plugkit::CommandLineOptions options = plugkit::ParseCommandLine(plugkit::JoinArguments(argc, argv));
    host->screenshotPath = options.screenshotPath;
    if (options.noAudioIO || !options.screenshotPath.empty()) host->noAudioIO = true;
    host->Bootstrap();
    host->ApplyAudioSettings();
    // Told to end during the start: the host's own teardown, no window.
    if (!end.requested) {
      program = std::make_unique<plugkit::ProgramWindow>(std::move(host), windowServices,
                                                         [loop] { g_main_loop_quit(loop); });
      if (!program->Create()) return 1;
    }
  } catch (const std::exception&) {
    return 1;
  }
  shown = program.get();
  if (program) g_main_loop_run(loop);
  shown = nullptr;
  program.reset();
  for (const guint source : signalSources) g_source_remove(source);
  g_main_loop_unref(loop);
  return 0;
}
