// A plug-in module in miniature: it holds the plug-in builds' editor
// services (whose libraries must not bring GTK into a host), starts its
// editor helper (beside it) and keeps a channel open, and ends the helper
// when it is unloaded.
#include <sys/types.h>

#include <memory>

#include "platform/fake/fake_ui_scheduler.h"
#include "platform/remote/webhost_process.h"
#include "webview/helper_editor_services.h"

extern "C" __attribute__((visibility("default"))) pid_t ProbeStartHelper() {
  static platform::FakeUiScheduler scheduler;
  static plugkit::HelperEditorServices editor(scheduler);
  static const bool connected = editor.Remote().Link().Connect();
  return connected ? platform::WebHostProcess::OfModule().HelperPid() : 0;
}
