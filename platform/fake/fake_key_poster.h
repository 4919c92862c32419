#pragma once

#include <vector>

#include "platform/key_poster.h"

namespace platform {

// A KeyPoster that records every posted key for tests.
class FakeKeyPoster final : public KeyPoster {
 public:
  struct PostedKey {
    NativeWindow window;
    int virtualKey;
    bool operator==(const PostedKey&) const = default;
  };

  void PostKeyDown(NativeWindow window, int virtualKey) override;

  const std::vector<PostedKey>& Posted() const { return posted_; }

 private:
  std::vector<PostedKey> posted_;
};

}  // namespace platform
