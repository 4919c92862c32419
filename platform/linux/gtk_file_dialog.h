#pragma once

#include <string>

#include "platform/file_dialog.h"
#include "platform/native_window.h"

namespace platform {

// Open and save dialogs as GTK file choosers, shown without blocking and
// modal over this process's windows. Saving gives the default extension to
// a name without one and only then asks before replacing a file. Needs GTK
// initialised on the UI thread; Show is false without a display.
class GtkFileDialog final : public FileDialog {
 public:
  GtkFileDialog() = default;
  // Dialogs stay above the top-level window that holds transientFor, a
  // window of any X11 client (0: none).
  explicit GtkFileDialog(NativeWindow transientFor) : transientFor_(transientFor) {}

  bool Show(const FileDialogRequest& request, Completion done) override;

 private:
  NativeWindow transientFor_ = 0;
};

// A pattern of a FileFilter as GTK matches it: letters match either case
// ("*.wav" becomes "*.[wW][aA][vV]") and "*.*" matches every name.
std::string GtkFilterPattern(const std::string& pattern);

}  // namespace platform
