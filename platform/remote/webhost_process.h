#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

namespace platform {

// The editor helper of one plug-in module: one orrinvale-webhost process,
// started on first use, given a channel of its own for each plug-in
// instance that asks, and ended with the module. It is reaped by its own
// pid (through a pidfd where the system has them), never by waiting for
// any child, so a host's own SIGCHLD handling is left alone. Any thread.
class WebHostProcess {
 public:
  static constexpr const char* kExecutableName = "orrinvale-webhost";
  // How long an ending helper is given to leave before it is killed.
  static constexpr int kExitWaitMs = 1000;

  // The helper of this module, orrinvale-webhost beside the module's own
  // file; ended when the module is unloaded.
  static WebHostProcess& OfModule();

  explicit WebHostProcess(std::string executablePath);
  // Shutdown.
  ~WebHostProcess();
  WebHostProcess(const WebHostProcess&) = delete;
  WebHostProcess& operator=(const WebHostProcess&) = delete;

  // A new channel to the helper (a connected stream socket, non-blocking
  // and close-on-exec), starting the helper first when none runs; -1 when
  // it cannot be started.
  int OpenChannel();
  // Kills a helper that has stopped answering and reaps it; its channels
  // then close.
  void KillHelper();
  // Reaps the helper when it has ended; a channel that closed asks.
  void ReapIfEnded();
  // A descriptor of its own (close-on-exec) that becomes readable when the
  // running helper ends, for a loop to reap it then; -1 when none runs or
  // the system has no pidfd.
  int HelperExitFd() const;
  // Ends the helper: closes its control socket, gives it kExitWaitMs to
  // leave, kills it otherwise, and reaps it.
  void Shutdown();

  // The running helper's pid; 0 when none runs.
  pid_t HelperPid() const;
  const std::string& ExecutablePath() const { return executable_; }

 private:
  bool StartLocked();
  bool SendChannelLocked(int channelEnd);
  // Reaps the helper when it has ended, waiting up to waitMs for that.
  bool ReapLocked(int waitMs);
  void KillLocked();
  void ForgetLocked();

  const std::string executable_;
  mutable std::mutex mutex_;
  pid_t pid_ = 0;
  int pidFd_ = -1;
  int controlFd_ = -1;
};

// The path of orrinvale-webhost in the folder of the module that holds this
// code; empty when the module's own file cannot be found.
std::string WebHostBesideModule();

}  // namespace platform
