#include "platform/fake/fake_file_dialog.h"

#include <utility>

namespace platform {

bool FakeFileDialog::Show(const FileDialogRequest& request, Completion done) {
  if (unavailable) {
    return false;
  }
  requests.push_back(request);
  open_.push_back(std::move(done));
  return true;
}

bool FakeFileDialog::Choose(const std::string& path) { return Answer(path); }

bool FakeFileDialog::Cancel() { return Answer(std::nullopt); }

bool FakeFileDialog::Answer(std::optional<std::string> chosenPath) {
  if (open_.empty()) {
    return false;
  }
  // Taken off the list first: the completion may show the next dialog.
  Completion done = std::move(open_.front());
  open_.pop_front();
  done(std::move(chosenPath));
  return true;
}

}  // namespace platform
