#include "platform/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace platform {
namespace {

bool UsablePath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names once symbolic links are followed, so that a
// replacing write through a link replaces the file it points to and keeps
// the link. The path itself when it is no link (or does not exist); empty on
// a loop or a link that cannot be read.
std::string FollowLinks(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel follows at most
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    gchar* target = g_file_read_link(current.c_str(), nullptr);
    if (target == nullptr) return {};
    const std::string next = target;
    g_free(target);
    if (next.empty()) return {};
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  errno = ELOOP;
  return {};
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary file's bytes, flushed and closed; its permissions follow the
// file it replaces.
bool FillTemporary(int fd, const std::string& path, const void* data, std::size_t size) {
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0) {
    close(fd);
    return false;
  }
  const bool written = WriteAll(fd, static_cast<const std::uint8_t*>(data), size) && fsync(fd) == 0;
  return close(fd) == 0 && written;
}

void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // The rename has happened; a folder that cannot be flushed keeps it in
    // the cache and loses it only in a crash.
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!UsablePath(path)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 && info.st_size <= maxBytes;
  if (ok) {
    try {
      out.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && ReadAll(fd, out.data(), out.size());
  close(fd);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

bool WriteFileReplacing(const std::string& linkOrPath, const void* data, std::size_t size) {
  if (!UsablePath(linkOrPath) || linkOrPath.back() == '/' || (size > 0 && data == nullptr)) return false;
  const std::string path = FollowLinks(linkOrPath);
  if (path.empty()) return false;
  const std::string folder = FolderOf(path);
  std::string temporary = folder + "/.partial-XXXXXX";
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!FillTemporary(fd, path, data, size) || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolder(folder);
  return true;
}

bool WriteNewPrivateFile(const std::string& path, const void* data, std::size_t size) {
  if (!UsablePath(path) || (size > 0 && data == nullptr)) return false;
  struct stat old;
  if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, static_cast<const std::uint8_t*>(data), size);
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool CreateFolderWithParents(const std::string& path) {
  if (!UsablePath(path)) return false;
  return g_mkdir_with_parents(path.c_str(), 0700) == 0 && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

}  // namespace platform
