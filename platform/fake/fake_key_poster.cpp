/*
 * Appends posted keys to a list in call order, sending nothing.
 */
#include "platform/fake/fake_key_poster.h"

namespace platform {

void FakeKeyPoster::PostKeyDown(NativeWindow window, int virtualKey) { posted_.push_back({window, virtualKey}); }

}  // namespace platform
