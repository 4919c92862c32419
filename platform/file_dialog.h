#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One entry of a dialog's file-type list.
struct FileFilter {
  std::string description;
  // Patterns such as "*.wav", matched without regard to case; "*.*" matches
  // every file.
  std::vector<std::string> patterns;
};

// What an open or save dialog shows.
struct FileDialogRequest {
  bool save = false;
  std::vector<FileFilter> filters;
  // Where the dialog starts; empty lets the system choose.
  std::string initialFolder;
  // Given to a saved name that has no extension, without the dot.
  std::string defaultExtension;
};

// Open and save dialogs. Saving asks before replacing an existing file;
// opening offers existing files only.
class FileDialog {
 public:
  // The chosen file's full path (UTF-8), or nothing when the user cancelled
  // or the dialog failed.
  using Completion = std::function<void(std::optional<std::string> chosenPath)>;

  virtual ~FileDialog() = default;
  // Shows the dialog and returns at once. `done` runs exactly once, later,
  // on the UI thread, never from within Show. False when no dialog could be
  // shown; `done` is then never called.
  virtual bool Show(const FileDialogRequest& request, Completion done) = 0;
};

// The saved file's path with ".<extension>" added when its name has none
// (no dot after the name's first character). An empty extension adds
// nothing.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace platform
