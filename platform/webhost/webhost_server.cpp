#include "platform/webhost/webhost_server.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/webhost/webhost_session.h"

namespace platform {
namespace {

// Readable once the process has ended; -1 when it has already ended or the
// system has no pidfd.
int OpenProcessFd(pid_t pid) {
  // Process 1 adopts orphans, so it is not a parent worth watching.
  if (pid <= 1) return -1;
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0 && getppid() != pid) {
    // The parent ended before the descriptor was opened: pid may be reused.
    close(fd);
    return -1;
  }
  return fd;
}

// The channels that came with one control message.
std::vector<int> ReceiveChannels(int controlFd, bool& closed) {
  std::vector<int> fds;
  char byte = 0;
  iovec data{&byte, 1};
  // Room for four descriptors per message, aligned because the headers are read in place.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Does not block the UI thread on an empty socket, and keeps the descriptors from leaking into
  // programs started later.
  const ssize_t got = recvmsg(controlFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    closed = true;
    return fds;
  }
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // The length includes the header: on 64-bit Linux, 24 bytes less 16 leaves 8, which is two
    // descriptors.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  return fds;
}

}  // namespace

WebHostServer::WebHostServer(UiScheduler& scheduler, LogSink& log, int controlFd, pid_t parentPid,
                             std::function<void()> quit)
    : scheduler_(scheduler), log_(log), controlFd_(controlFd), quit_(std::move(quit)) {
  controlWatch_ = scheduler_.WatchFd(controlFd_, UiScheduler::kFdReadable, [this](unsigned) { OnControlReadable(); });
  parentFd_ = OpenProcessFd(parentPid);
  if (parentFd_ >= 0) {
    parentWatch_ = scheduler_.WatchFd(parentFd_, UiScheduler::kFdReadable, [this](unsigned) { Quit(); });
  }
  // Catches a parent that ended before its watch existed, also where no pidfd is available. The
  // loop may not be running yet, so Quit also sets ended_ for the caller to test.
  if (controlWatch_ == 0 || (parentPid > 1 && getppid() != parentPid)) {
    Quit();
  }
}

WebHostServer::~WebHostServer() {
  // Watches stop before their descriptors close, as WatchFd requires; an id of 0 is ignored.
  scheduler_.StopFdWatch(controlWatch_);
  scheduler_.StopFdWatch(parentWatch_);
  if (parentFd_ >= 0) close(parentFd_);
  sessions_.clear();
  close(controlFd_);
}

void WebHostServer::OnControlReadable() {
  bool closed = false;
  for (const int fd : ReceiveChannels(controlFd_, closed)) {
    sessions_.push_back(std::make_unique<WebHostSession>(fd, scheduler_, *this));
  }
  if (closed) {
    Quit();
  }
}

void WebHostServer::SessionEnded(WebHostSession* session) {
  // Posted so that the session is not destroyed inside the call that reports its end.
  scheduler_.Post([this, session] {
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(),
                                   [session](const std::unique_ptr<WebHostSession>& s) { return s.get() == session; }),
                    sessions_.end());
  });
}

void WebHostServer::WithEnvironment(const std::string& userDataFolder, EnvironmentReady ready) {
  if (environment_) {
    scheduler_.Post([environment = environment_, ready = std::move(ready)] { ready(environment); });
    return;
  }
  waiting_.push_back(std::move(ready));
  if (creating_) {
    return;
  }
  creating_ = true;
  const bool started = engine_.CreateWebKitEnvironment(
      userDataFolder,
      [this](std::shared_ptr<WebKitWebEnvironment> environment) { OnEnvironmentCreated(std::move(environment)); });
  if (!started) {
    scheduler_.Post([this] { OnEnvironmentCreated(nullptr); });
  }
}

void WebHostServer::OnEnvironmentCreated(std::shared_ptr<WebKitWebEnvironment> environment) {
  environment_ = environment;
  creating_ = false;
  std::vector<EnvironmentReady> waiting;
  waiting.swap(waiting_);
  for (EnvironmentReady& ready : waiting) ready(environment);
}

void WebHostServer::Quit() {
  ended_ = true;
  if (quit_) quit_();
}

}  // namespace platform
