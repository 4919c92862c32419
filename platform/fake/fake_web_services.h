#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/network_status.h"
#include "platform/shell.h"
#include "platform/window_metrics.h"

namespace platform {

// Window sizes and densities a test sets per window.
class FakeWindowMetrics final : public WindowMetrics {
 public:
  std::optional<int> Dpi(NativeWindow window) const override;
  std::optional<Size> ClientSize(NativeWindow window) const override;

  std::map<NativeWindow, int> dpi;
  std::map<NativeWindow, Size> clientSize;
};

// Records the addresses it is asked to open; opens all of them unless told
// to fail.
class FakeShell final : public Shell {
 public:
  bool OpenWebAddress(const char* uri) override;
  bool OpenLocalFile(const char* path) override;

  std::vector<std::string> opened;
  std::vector<std::string> openedFiles;
  bool fail = false;
};

class FakeNetworkStatus final : public NetworkStatus {
 public:
  bool IsConnected() const override { return connected; }

  bool connected = true;
};

}  // namespace platform
