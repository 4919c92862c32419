#pragma once

#include <memory>

#include "platform/key_poster.h"
#include "platform/remote/webhost_link.h"

namespace platform {

// Keys for the host's window, sent as X11 key events by the editor helper,
// which has an X connection of its own. Nothing is sent while no helper is
// connected (no editor is open then to pass keys on). UI thread only.
class RemoteKeyPoster final : public KeyPoster {
 public:
  explicit RemoteKeyPoster(std::shared_ptr<WebHostLink> link) : link_(std::move(link)) {}

  void PostKeyDown(NativeWindow window, int virtualKey) override;

 private:
  const std::shared_ptr<WebHostLink> link_;
};

}  // namespace platform
