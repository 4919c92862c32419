/*
 * Keeps the latest client size and dpi the helper reported for each window, so lookups are
 * answered from known_ without asking the helper. OnMessage fills the map while the object is
 * registered with link_, and a lost link empties it.
 */
#include "platform/remote/remote_window_metrics.h"

namespace platform {

RemoteWindowMetrics::RemoteWindowMetrics(std::shared_ptr<WebHostLink> link) : link_(std::move(link)) {
  link_->AddReceiver(this);
}

RemoteWindowMetrics::~RemoteWindowMetrics() { link_->RemoveReceiver(this); }

std::optional<int> RemoteWindowMetrics::Dpi(NativeWindow window) const {
  const auto found = known_.find(window);
  // A reported dpi of 0 counts as unknown here, while ClientSize still answers for the same
  // window.
  if (found == known_.end() || found->second.dpi <= 0) return std::nullopt;
  return found->second.dpi;
}

std::optional<WindowMetrics::Size> RemoteWindowMetrics::ClientSize(NativeWindow window) const {
  const auto found = known_.find(window);
  if (found == known_.end()) return std::nullopt;
  return found->second.size;
}

void RemoteWindowMetrics::OnMessage(webhost::Kind kind, std::string_view payload) {
  if (kind != webhost::Kind::kParentGeometry) return;
  if (const auto geometry = DecodeMessage<webhost::ParentGeometry>(payload)) {
    known_[static_cast<NativeWindow>(geometry->parentWindow)] = Known{{geometry->width, geometry->height}, geometry->dpi};
  }
}

}  // namespace platform
