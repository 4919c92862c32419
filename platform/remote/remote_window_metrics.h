#pragma once

#include <map>
#include <memory>

#include "platform/remote/webhost_link.h"
#include "platform/window_metrics.h"

namespace platform {

// What the editor helper last reported of the windows that hold its views:
// the plug-in's process asks no X server itself. A window is known once a
// view has been made in it, until the helper is lost. UI thread only.
class RemoteWindowMetrics final : public WindowMetrics, public WebHostLink::Receiver {
 public:
  explicit RemoteWindowMetrics(std::shared_ptr<WebHostLink> link);
  ~RemoteWindowMetrics() override;
  RemoteWindowMetrics(const RemoteWindowMetrics&) = delete;
  RemoteWindowMetrics& operator=(const RemoteWindowMetrics&) = delete;

  std::optional<int> Dpi(NativeWindow window) const override;
  std::optional<Size> ClientSize(NativeWindow window) const override;

  void OnMessage(webhost::Kind kind, std::string_view payload) override;
  void OnLinkLost() override { known_.clear(); }

 private:
  struct Known {
    Size size;
    int dpi;
  };

  const std::shared_ptr<WebHostLink> link_;
  std::map<NativeWindow, Known> known_;
};

}  // namespace platform
