#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/webkit_web_engine.h"
#include "platform/log_sink.h"
#include "platform/ui_scheduler.h"

namespace platform {

class WebHostSession;

// The editor helper of one plug-in module: takes the channels the module
// sends over its control socket (one per plug-in instance), serves each
// with a session, and keeps one browser environment for all of them. Ends
// (calls quit) when the control socket closes or the module's process is
// gone. UI thread only.
class WebHostServer {
 public:
  using EnvironmentReady = std::function<void(std::shared_ptr<WebKitWebEnvironment> environment)>;

  // log outlives the server.
  WebHostServer(UiScheduler& scheduler, LogSink& log, int controlFd, pid_t parentPid, std::function<void()> quit);
  ~WebHostServer();
  WebHostServer(const WebHostServer&) = delete;
  WebHostServer& operator=(const WebHostServer&) = delete;

  // Calls ready later with the shared environment, made with
  // userDataFolder by the first caller; with nullptr when it could not be
  // made (a later call tries again).
  void WithEnvironment(const std::string& userDataFolder, EnvironmentReady ready);
  // Removes a session whose channel has closed, once its call returns.
  void SessionEnded(WebHostSession* session);
  LogSink& Log() const { return log_; }
  // The control socket has closed or the module's process is gone (also
  // before the loop runs).
  bool Ended() const { return ended_; }

 private:
  void OnControlReadable();
  void OnEnvironmentCreated(std::shared_ptr<WebKitWebEnvironment> environment);
  void Quit();

  UiScheduler& scheduler_;
  LogSink& log_;
  const int controlFd_;
  int parentFd_ = -1;
  UiScheduler::WatchId controlWatch_ = 0;
  UiScheduler::WatchId parentWatch_ = 0;
  std::function<void()> quit_;
  bool ended_ = false;
  std::vector<std::unique_ptr<WebHostSession>> sessions_;
  WebKitWebEngine engine_;
  std::shared_ptr<WebKitWebEnvironment> environment_;
  bool creating_ = false;
  std::vector<EnvironmentReady> waiting_;
};

}  // namespace platform
