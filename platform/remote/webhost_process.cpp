/*
 * Starts, feeds and ends a single helper process. OpenChannel spawns it when needed and passes it
 * one end of a new socket pair over a control socket; the caller keeps the other end. The public
 * methods that touch the process state take mutex_ and leave the work to the Locked ones, which
 * expect it held and must not call back into those public methods, since the mutex is not
 * recursive. pid_ 0 means no helper, and ForgetLocked restores that state together with both
 * descriptors.
 */
#include "platform/remote/webhost_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/module_folder.h"

extern char** environ;

namespace platform {
namespace {

// The descriptor number the helper finds its control socket at.
constexpr int kHelperControlFd = 3;

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

std::string WebHostBesideModule() {
  std::string module;
  // An empty path makes StartLocked refuse, so OpenChannel then returns -1. A module at
  // /opt/x/a.so gives a path in /opt/x/, and a name without a slash gives one in the current
  // folder.
  if (!OwnModuleFileName(module)) return std::string();
  const std::size_t slash = module.rfind('/');
  return (slash == std::string::npos ? std::string(".") : module.substr(0, slash)) + "/" +
         WebHostProcess::kExecutableName;
}

WebHostProcess& WebHostProcess::OfModule() {
  static WebHostProcess process(WebHostBesideModule());
  return process;
}

WebHostProcess::WebHostProcess(std::string executablePath) : executable_(std::move(executablePath)) {}

WebHostProcess::~WebHostProcess() { Shutdown(); }

pid_t WebHostProcess::HelperPid() const {
  std::lock_guard guard(mutex_);
  return pid_;
}

// Reaping first keeps a helper that has already ended from being offered the channel. If the send
// fails, KillLocked leaves pid_ at 0, so the second round starts a fresh helper.
int WebHostProcess::OpenChannel() {
  std::lock_guard guard(mutex_);
  ReapLocked(0);
  // A helper that cannot take a channel is broken: replace it once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (pid_ == 0 && !StartLocked()) return -1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return -1;
    if (SendChannelLocked(ends[1])) {
      // The helper receives its own duplicate. Keeping this copy open would hide the helper's end
      // from the reader of ends[0].
      close(ends[1]);
      return ends[0];
    }
    close(ends[0]);
    close(ends[1]);
    KillLocked();
  }
  return -1;
}

bool WebHostProcess::StartLocked() {
  if (executable_.empty()) return false;
  int control[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy; everything else the host left
  // open stays out of the helper.
  posix_spawn_file_actions_adddup2(&actions, control[1], kHelperControlFd);
  // Closes everything from 4 upwards, leaving the standard streams and the control socket.
  posix_spawn_file_actions_addclosefrom_np(&actions, kHelperControlFd + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The host's signal mask and handlers are its own.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string controlFd = std::to_string(kHelperControlFd);
  std::string parentPid = std::to_string(getpid());
  char* argv[] = {const_cast<char*>(executable_.c_str()), const_cast<char*>("--control-fd"), controlFd.data(),
                  const_cast<char*>("--parent-pid"), parentPid.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, executable_.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child has its copy. With this one still open, sends to a dead helper would queue up
  // instead of failing.
  close(control[1]);
  if (spawned != 0) {
    close(control[0]);
    return false;
  }
  pid_ = pid;
  controlFd_ = control[0];
  // Where the system has no pidfd this stores -1, and the other methods fall back to the pid.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

// Passes the descriptor as SCM_RIGHTS data beside one ordinary byte, so success is a count of
// exactly 1.
bool WebHostProcess::SendChannelLocked(int channelEnd) {
  char byte = 'c';
  iovec data{&byte, 1};
  // The buffer is accessed as a cmsghdr, so it needs that type's alignment.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &channelEnd, sizeof(int));
  ssize_t sent;
  do {
    // MSG_NOSIGNAL keeps a vanished helper from raising SIGPIPE in the host; MSG_DONTWAIT turns a
    // full queue into a failure instead of a hang under the mutex.
    sent = sendmsg(controlFd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return sent == 1;
}

// True means no helper is left to reap. With waitMs 0 it checks once and returns without sleeping.
// Otherwise it sleeps on the pidfd, or in 5 ms naps without one, and recomputes the time left each
// round, so an interrupted poll does not lengthen the wait.
bool WebHostProcess::ReapLocked(int waitMs) {
  if (pid_ == 0) return true;
  const long deadline = NowMs() + waitMs;
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    // ECHILD: a host that ignores SIGCHLD, or reaps every child itself, got
    // there first.
    if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) {
      ForgetLocked();
      return true;
    }
    const long left = deadline - NowMs();
    if (left <= 0) return false;
    if (pidFd_ >= 0) {
      pollfd exited{pidFd_, POLLIN, 0};
      poll(&exited, 1, static_cast<int>(left));
    } else {
      const timespec pause{0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

// On return pid_ is 0 in every case, which OpenChannel relies on to start a replacement.
void WebHostProcess::KillLocked() {
  if (pid_ == 0) return;
  // The pidfd names this process even if its pid were reused.
  if (pidFd_ < 0 || syscall(SYS_pidfd_send_signal, pidFd_, SIGKILL, nullptr, 0) != 0) {
    kill(pid_, SIGKILL);
  }
  // One that will not die even so is let go.
  if (!ReapLocked(kExitWaitMs)) ForgetLocked();
}

void WebHostProcess::ForgetLocked() {
  if (pidFd_ >= 0) close(pidFd_);
  if (controlFd_ >= 0) close(controlFd_);
  pid_ = 0;
  pidFd_ = -1;
  controlFd_ = -1;
}

void WebHostProcess::KillHelper() {
  std::lock_guard guard(mutex_);
  KillLocked();
}

void WebHostProcess::ReapIfEnded() {
  std::lock_guard guard(mutex_);
  ReapLocked(0);
}

int WebHostProcess::HelperExitFd() const {
  std::lock_guard guard(mutex_);
  // A duplicate stays valid after ForgetLocked closes pidFd_; the caller must close it.
  return pidFd_ >= 0 ? fcntl(pidFd_, F_DUPFD_CLOEXEC, 0) : -1;
}

void WebHostProcess::Shutdown() {
  std::lock_guard guard(mutex_);
  if (pid_ == 0) return;
  // The helper leaves when its control socket closes.
  close(controlFd_);
  // Cleared at once so that ForgetLocked does not close the same number a second time.
  controlFd_ = -1;
  if (!ReapLocked(kExitWaitMs)) {
    KillLocked();
  }
}

}  // namespace platform
