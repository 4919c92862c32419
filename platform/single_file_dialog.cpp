/*
 * Wraps the caller's completion so that one shared flag both blocks a second dialog and shows
 * whether the owner still exists.
 */
#include "platform/single_file_dialog.h"

#include <utility>

namespace platform {

SingleFileDialog::SingleFileDialog() : state_(std::make_shared<Open>()) {}

SingleFileDialog::~SingleFileDialog() = default;

bool SingleFileDialog::Show(FileDialog& dialog, const FileDialogRequest& request, FileDialog::Completion done) {
  if (state_->open) {
    return false;
  }
  const std::weak_ptr<Open> owner = state_;
  const bool shown = dialog.Show(request, [owner, done = std::move(done)](std::optional<std::string> chosenPath) {
    const std::shared_ptr<Open> state = owner.lock();
    if (!state) {
      return;
    }
    // Cleared before done runs, so that done can already show the next dialog through this object.
    state->open = false;
    done(std::move(chosenPath));
  });
  state_->open = shown;
  return shown;
}

bool SingleFileDialog::IsOpen() const { return state_->open; }

}  // namespace platform
