#pragma once

#include <string>

#include "platform/file_dialog.h"

namespace platform {

// Open and save dialogs as GTK file choosers, shown without blocking and
// modal over this process's windows. Saving gives the default extension to
// a name without one and only then asks before replacing a file. Needs GTK
// initialised on the UI thread; Show is false without a display.
class GtkFileDialog final : public FileDialog {
 public:
  bool Show(const FileDialogRequest& request, Completion done) override;
};

// A pattern of a FileFilter as GTK matches it: letters match either case
// ("*.wav" becomes "*.[wW][aA][vV]") and "*.*" matches every name.
std::string GtkFilterPattern(const std::string& pattern);

}  // namespace platform
