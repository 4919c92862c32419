#pragma once

#include <memory>

#include "platform/remote/webhost_link.h"
#include "platform/shell.h"

namespace platform {

// Web addresses shown in the desktop's browser by the editor helper: the
// browser is then the helper's child, reaped by the helper's loop, never
// one the host would have to reap. UI thread only.
class RemoteShell final : public Shell {
 public:
  explicit RemoteShell(std::shared_ptr<WebHostLink> link) : link_(std::move(link)) {}

  // Refuses what is not an http or https address; otherwise true once the
  // helper has the address (starting it when none runs), whether the
  // browser then starts or not.
  bool OpenWebAddress(const char* uri) override;
  // The plug-ins open no local files (only the standalone program shows
  // its screenshots): refused.
  bool OpenLocalFile(const char* path) override;

 private:
  const std::shared_ptr<WebHostLink> link_;
};

}  // namespace platform
