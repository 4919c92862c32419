#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/remote/remote_web_controller.h"
#include "platform/remote/webhost_link.h"
#include "platform/web_engine.h"

namespace platform {

// The editor helper's one browser environment as one plug-in instance
// reaches it. It outlives its connection: a controller asked for after the
// helper was lost connects again (starting a new helper), asks for the
// environment there with the same folder, and then for the controller.
// UI thread only.
class RemoteWebEnvironment final : public WebEnvironment,
                                   public WebHostLink::Receiver,
                                   public std::enable_shared_from_this<RemoteWebEnvironment> {
 public:
  RemoteWebEnvironment(std::shared_ptr<WebHostLink> link, std::string userDataFolder,
                       std::shared_ptr<NativeWindow> lastParentWindow);
  ~RemoteWebEnvironment() override;
  RemoteWebEnvironment(const RemoteWebEnvironment&) = delete;
  RemoteWebEnvironment& operator=(const RemoteWebEnvironment&) = delete;

  // Asks the helper for the environment; ready runs later, once, with
  // whether it was made. False when no helper could be reached.
  bool Start(std::function<void(bool made)> ready);

  void CreateController(NativeWindow parentWindow, ControllerCompletion completion) override;

  void OnMessage(webhost::Kind kind, std::string_view payload) override;
  void OnLinkLost() override;

 private:
  struct PendingController {
    std::unique_ptr<RemoteWebController> controller;
    ControllerCompletion completion;
  };

  // Connected, with the environment asked for on this connection.
  bool OnHelper();

  const std::shared_ptr<WebHostLink> link_;
  const std::string userDataFolder_;
  const std::shared_ptr<NativeWindow> lastParentWindow_;
  std::uint32_t askedOnConnection_ = 0;
  std::function<void(bool made)> ready_;
  std::map<std::uint32_t, PendingController> pending_;
};

// The web engine of one plug-in instance over its module's editor helper:
// the web views live in the helper, embedded in the windows the host gives,
// and everything reaches them through the instance's link. UI thread only.
class RemoteWebEngine final : public WebEngine {
 public:
  explicit RemoteWebEngine(std::shared_ptr<WebHostLink> link);

  // False when no helper could be started (nothing installed beside the
  // module, no display for it).
  bool CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) override;

  // The parent window of the newest controller asked for; 0 before any.
  NativeWindow LastParentWindow() const { return *lastParentWindow_; }

 private:
  const std::shared_ptr<WebHostLink> link_;
  const std::shared_ptr<NativeWindow> lastParentWindow_ = std::make_shared<NativeWindow>(0);
};

}  // namespace platform
