// orrinvale-webhost: the editor helper of the Orrinvale plug-ins. It shows
// their web views and file dialogs out of the host's process (which must
// not load GTK) and is started by the plug-in module, never by hand:
//   orrinvale-webhost --control-fd N --parent-pid P
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/glib_ui_scheduler.h"
#include "platform/linux/stderr_log_sink.h"
#include "platform/webhost/webhost_server.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kNoDisplay = 69;

bool ReadNumber(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  long controlFd = -1;
  long parentPid = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    long value = 0;
    if (!ReadNumber(argv[i + 1], value)) return kUsageError;
    if (std::strcmp(argv[i], "--control-fd") == 0) controlFd = value;
    else if (std::strcmp(argv[i], "--parent-pid") == 0) parentPid = value;
    else return kUsageError;
  }
  if (controlFd < 0) return kUsageError;
  // Every write goes to a socket or pipe whose reader may be gone.
  signal(SIGPIPE, SIG_IGN);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    close(static_cast<int>(controlFd));
    return kNoDisplay;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    platform::GlibUiScheduler scheduler;
    platform::StderrLogSink log(platform::StderrLogSink::LevelFromEnvironment());
    platform::WebHostServer server(scheduler, log, static_cast<int>(controlFd), static_cast<pid_t>(parentPid),
                                   [loop] { g_main_loop_quit(loop); });
    if (!server.Ended()) g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return 0;
}
