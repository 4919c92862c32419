#include "platform/linux/flock_instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/file_io.h"
#include "platform/path_in_folder.h"

namespace platform {
namespace {

constexpr char kAnswer = '!';
// How long a later copy keeps trying: the holder takes its lock a moment
// before it listens.
constexpr auto kConnectPatience = std::chrono::seconds(3);
constexpr int kAnswerWaitMs = 3000;

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The terminator must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108 are
  // refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

FlockInstanceLock::FlockInstanceLock(std::string folder, std::string name)
    : folder_(std::move(folder)),
      lockPath_(PathInFolder(folder_, name + ".lock")),
      socketPath_(PathInFolder(folder_, name + ".socket")) {}

FlockInstanceLock::~FlockInstanceLock() {
  if (watch_ != 0) g_source_remove(watch_);
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(socketPath_.c_str());
  }
  // Released last: a new holder could otherwise bind its own socket at this path before the unlink
  // above, and lose it.
  if (lockFd_ >= 0) close(lockFd_);
}

std::string FlockInstanceLock::DefaultFolder() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && g_path_is_absolute(runtime)) return runtime;
  return PathInFolder(g_get_user_cache_dir(), "Orrinvale");
}

bool FlockInstanceLock::Acquire() {
  if (lockFd_ >= 0) return true;
  CreateFolderWithParents(folder_);
  // Close-on-exec matters because flock belongs to the open file: a program started from here
  // would inherit it and keep the lock held after this process ends.
  const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // Fails at once instead of waiting for the holder. The file itself stays on disk; the kernel
  // drops the lock when its holder dies.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool FlockInstanceLock::Listen(std::function<void()> onRequest) {
  sockaddr_un address;
  if (lockFd_ < 0 || listenFd_ >= 0 || !SocketAddress(socketPath_, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Holding the lock makes a socket left there by a copy that died ours.
  unlink(socketPath_.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  listenFd_ = fd;
  onRequest_ = std::move(onRequest);
  watch_ = g_unix_fd_add(fd, G_IO_IN, &FlockInstanceLock::OnConnection, this);
  return true;
}

gboolean FlockInstanceLock::OnConnection(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<FlockInstanceLock*>(data);
  const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  // The client may have left already; the source stays so that later copies are still served.
  if (client < 0) return G_SOURCE_CONTINUE;
  // Runs before the answer is sent, so a callback taking longer than kAnswerWaitMs makes the asker
  // report failure.
  if (self->onRequest_) self->onRequest_();
  // A client that has hung up must not raise SIGPIPE, which would end the holder.
  const ssize_t ignored = send(client, &kAnswer, 1, MSG_NOSIGNAL);
  (void)ignored;
  close(client);
  return G_SOURCE_CONTINUE;
}

bool FlockInstanceLock::AskHolderToComeForward() {
  sockaddr_un address;
  if (!SocketAddress(socketPath_, address)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      pollfd waiting{fd, POLLIN, 0};
      char answer = 0;
      const bool answered = poll(&waiting, 1, kAnswerWaitMs) == 1 && recv(fd, &answer, 1, 0) == 1 && answer == kAnswer;
      close(fd);
      return answered;
    }
    close(fd);
    if (std::chrono::steady_clock::now() > deadline) return false;
    // With 50 ms between tries, the 3 s of patience allow about 60 connection attempts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace platform
