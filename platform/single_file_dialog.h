#pragma once

#include <memory>

#include "platform/file_dialog.h"

namespace platform {

// One owner's file dialogs, one at a time: a request while the owner's
// dialog is still open is ignored, and a result that arrives after the owner
// is gone is dropped. UI thread only.
class SingleFileDialog {
 public:
  SingleFileDialog();
  ~SingleFileDialog();
  SingleFileDialog(const SingleFileDialog&) = delete;
  SingleFileDialog& operator=(const SingleFileDialog&) = delete;

  // Shows the request through `dialog`; `done` runs once with its result
  // while this object lives. False when a dialog is already open or none
  // could be shown.
  bool Show(FileDialog& dialog, const FileDialogRequest& request, FileDialog::Completion done);
  bool IsOpen() const;

 private:
  struct Open {
    bool open = false;
  };
  // Shared weakly with the completions so that they can tell whether the
  // owner still exists.
  std::shared_ptr<Open> state_;
};

}  // namespace platform
