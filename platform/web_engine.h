#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/native_window.h"
#include "platform/web_controller.h"

namespace platform {

// One browser environment: the engine's processes and the web data of one
// user data folder. Controllers made from it share both. UI thread only.
class WebEnvironment {
 public:
  // Gets the new controller, or nullptr when none could be made.
  using ControllerCompletion = std::function<void(std::unique_ptr<WebController> controller)>;

  virtual ~WebEnvironment() = default;

  // Makes a web view as a child of parentWindow. The completion runs later
  // on the UI thread, once, unless the environment is destroyed first.
  virtual void CreateController(NativeWindow parentWindow, ControllerCompletion completion) = 0;
};

// Starts browser environments. UI thread only.
class WebEngine {
 public:
  // Gets the new environment, or nullptr when it could not be made.
  using EnvironmentCompletion = std::function<void(std::shared_ptr<WebEnvironment> environment)>;

  virtual ~WebEngine() = default;

  // Starts an environment keeping its web data in userDataFolder (the
  // engine's own default place when empty). The completion runs later on the
  // UI thread, once. Returns false, without ever running the completion,
  // when the engine cannot start at all (no display, no engine installed).
  virtual bool CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) = 0;
};

}  // namespace platform
