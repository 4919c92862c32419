#pragma once

#include <string>

#include "platform/file_dialog.h"
#include "platform/log_sink.h"
#include "platform/native_window.h"

namespace platform {

// Open and save dialogs as GTK file choosers, shown without blocking and
// modal over this process's windows. Saving gives the default extension to
// a name without one and only then asks before replacing a file. Needs GTK
// initialised on the UI thread; Show is false without a display.
class GtkFileDialog final : public FileDialog {
 public:
  // What a completion throws is caught (it must not unwind through GTK) and
  // logged to log when given; log outlives the dialogs. Dialogs stay above
  // the top-level window that holds transientFor, a window of any X11
  // client (0: none).
  explicit GtkFileDialog(LogSink* log, NativeWindow transientFor = 0);

  bool Show(const FileDialogRequest& request, Completion done) override;

 private:
  LogSink* const log_;
  const NativeWindow transientFor_;
};

// A pattern of a FileFilter as GTK matches it: letters match either case
// ("*.wav" becomes "*.[wW][aA][vV]") and "*.*" matches every name.
std::string GtkFilterPattern(const std::string& pattern);

}  // namespace platform
