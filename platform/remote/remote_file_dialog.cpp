/*
 * Shows a dialog by sending its description under a new id and parking the completion in open_
 * under that id. The helper's closing message, or the loss of the link, takes the completion out
 * again and runs it.
 */
#include "platform/remote/remote_file_dialog.h"

#include <utility>

namespace platform {

namespace wh = webhost;

RemoteFileDialog::RemoteFileDialog(std::shared_ptr<WebHostLink> link, std::function<NativeWindow()> ownerWindow)
    : link_(std::move(link)), ownerWindow_(std::move(ownerWindow)) {
  link_->AddReceiver(this);
}

// Completions still in open_ are dropped without being called.
RemoteFileDialog::~RemoteFileDialog() { link_->RemoveReceiver(this); }

bool RemoteFileDialog::Show(const FileDialogRequest& request, Completion done) {
  if (!link_->Connect()) {
    return false;
  }
  wh::ShowFileDialog shown;
  shown.dialog = link_->NewId();
  shown.transientFor = ownerWindow_ ? ownerWindow_() : 0;
  shown.save = request.save;
  for (const FileFilter& filter : request.filters) shown.filters.push_back({filter.description, filter.patterns});
  shown.initialFolder = request.initialFolder;
  shown.defaultExtension = request.defaultExtension;
  if (!link_->Send(shown)) {
    return false;
  }
  // Recorded only once the request is sent, so after a false return done is never called.
  open_.emplace(shown.dialog, std::move(done));
  return true;
}

void RemoteFileDialog::OnMessage(wh::Kind kind, std::string_view payload) {
  if (kind != wh::Kind::kFileDialogClosed) {
    return;
  }
  const auto closed = DecodeMessage<wh::FileDialogClosed>(payload);
  const auto found = closed ? open_.find(closed->dialog) : open_.end();
  if (found == open_.end()) {
    return;
  }
  // Taken out of the map before it runs, so the completion may open another dialog.
  const Completion done = std::move(found->second);
  open_.erase(found);
  done(closed->chosen ? std::optional<std::string>(closed->path) : std::nullopt);
}

void RemoteFileDialog::OnLinkLost() {
  std::map<std::uint32_t, Completion> open;
  // A completion that calls Show adds to the emptied open_, not to the map being walked.
  open.swap(open_);
  for (auto& [id, done] : open) done(std::nullopt);
}

}  // namespace platform
