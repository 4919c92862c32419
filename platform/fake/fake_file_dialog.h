#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace platform {

// Records every dialog it is asked to show and keeps it open until the test
// answers it, oldest first, as a user would.
class FakeFileDialog final : public FileDialog {
 public:
  bool Show(const FileDialogRequest& request, Completion done) override;

  // The user picks `path` in the oldest open dialog; false when none is
  // open.
  bool Choose(const std::string& path);
  // The user cancels the oldest open dialog; false when none is open.
  bool Cancel();
  std::size_t OpenCount() const { return open_.size(); }

  // Every request shown, in order.
  std::vector<FileDialogRequest> requests;
  // Makes Show fail, as a system without dialogs would.
  bool unavailable = false;

 private:
  bool Answer(std::optional<std::string> chosenPath);

  std::deque<Completion> open_;
};

}  // namespace platform
