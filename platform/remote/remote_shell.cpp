/*
 * Hands web addresses to the helper; the address is checked first, so a refused one starts no
 * helper.
 */
#include "platform/remote/remote_shell.h"

#include "platform/linux/gio_shell.h"

namespace platform {

bool RemoteShell::OpenWebAddress(const char* uri) {
  return IsOpenableWebAddress(uri) && link_->Connect() && link_->Send(webhost::OpenWebAddress{uri});
}

bool RemoteShell::OpenLocalFile(const char*) { return false; }

}  // namespace platform
