#pragma once

#include "platform/network_status.h"

namespace platform {

// GIO's network monitor: connected when a default route exists.
class GioNetworkStatus final : public NetworkStatus {
 public:
  bool IsConnected() const override;
};

}  // namespace platform
