#pragma once

namespace platform {

// Whether this machine can reach a network at all.
class NetworkStatus {
 public:
  virtual ~NetworkStatus() = default;
  virtual bool IsConnected() const = 0;
};

}  // namespace platform
