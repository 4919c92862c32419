#pragma once

#include <memory>

namespace platform {

// Whether an object is still there, for the callbacks that may outlive it
// (completions, answers and events that come back later): the object keeps
// a Lifetime, each callback a Lifetime::Watcher taken from it, which says
// Alive() until the object ends its lifetime or goes. One thread only.
class Lifetime {
 public:
  class Watcher {
   public:
    // Watches nothing: never alive.
    Watcher() = default;
    bool Alive() const { return !token_.expired(); }

   private:
    friend class Lifetime;
    explicit Watcher(const std::shared_ptr<const char>& token) : token_(token) {}
    std::weak_ptr<const char> token_;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Watcher Watch() const { return Watcher(token_); }
  // Every watcher sees the object gone from now on: for a destructor whose
  // last steps may call back.
  void End() { token_.reset(); }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

}  // namespace platform
