/*
 * Passes each key on as one message, ignoring whether it was sent.
 */
#include "platform/remote/remote_key_poster.h"

namespace platform {

void RemoteKeyPoster::PostKeyDown(NativeWindow window, int virtualKey) {
  link_->Send(webhost::PostKeyDown{window, virtualKey});
}

}  // namespace platform
