#include "platform/file_io.h"
#include "platform/path_in_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <utility>

namespace platform {
namespace {

bool UsablePath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts `reason` into failure (when asked for one); always false, so that a
// failing step can return it.
bool Fail(std::string* failure, std::string reason) {
  if (failure) *failure = std::move(reason);
  return false;
}

// The system's words for errno, taken before anything else can change it.
bool FailWithErrno(std::string* failure) { return Fail(failure, g_strerror(errno)); }

// The file that `path` names once symbolic links are followed, so that a
// replacing write through a link replaces the file it points to and keeps
// the link. The path itself when it is no link (or does not exist); empty,
// with errno set, on a loop or a link that cannot be read.
std::string FollowLinks(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel follows at most
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    gchar* target = g_file_read_link(current.c_str(), nullptr);
    if (target == nullptr || *target == '\0') {
      g_free(target);
      errno = EINVAL;
      return {};
    }
    const std::string next = target;
    g_free(target);
    current = next.front() == '/' ? next : PathInFolder(FolderOf(current), next);
  }
  errno = ELOOP;
  return {};
}

// Only a regular file, or a name that is free, may be replaced: a pipe or a
// device that a link points at stays what it is.
bool MayReplace(const std::string& path, std::string* failure) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT || FailWithErrno(failure);
  if (S_ISDIR(info.st_mode)) return Fail(failure, g_strerror(EISDIR));
  return S_ISREG(info.st_mode) || Fail(failure, "It is not a regular file");
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t size, std::string* failure) {
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailWithErrno(failure);
    if (n == 0) return Fail(failure, "The file ended before all its bytes were read");
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, std::string* failure) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailWithErrno(failure);
    if (n == 0) return Fail(failure, g_strerror(ENOSPC));
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary file's bytes, flushed and closed; its permissions follow the
// file it replaces.
bool FillTemporary(int fd, const std::string& path, const void* data, std::size_t size, std::string* failure) {
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0) {
    FailWithErrno(failure);
    close(fd);
    return false;
  }
  if (!WriteAll(fd, static_cast<const std::uint8_t*>(data), size, failure)) {
    close(fd);
    return false;
  }
  if (fsync(fd) != 0) {
    FailWithErrno(failure);
    close(fd);
    return false;
  }
  return close(fd) == 0 || FailWithErrno(failure);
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

bool ReadOpenFile(int fd, std::int64_t maxBytes, std::vector<std::uint8_t>& out, std::string* failure) {
  struct stat info;
  if (fstat(fd, &info) != 0) return FailWithErrno(failure);
  if (!S_ISREG(info.st_mode)) return Fail(failure, "It is not a regular file");
  if (info.st_size < 0 || info.st_size > maxBytes) {
    return Fail(failure, "The file is larger than " + std::to_string(maxBytes) + " bytes");
  }
  try {
    out.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return Fail(failure, g_strerror(ENOMEM));
  }
  return ReadAll(fd, out.data(), out.size(), failure);
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string* failure) {
  out.clear();
  if (!UsablePath(path)) return Fail(failure, g_strerror(ENOENT));
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return FailWithErrno(failure);
  const bool ok = ReadOpenFile(fd, maxBytes, out, failure);
  close(fd);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

bool WriteFileReplacing(const std::string& linkOrPath, const void* data, std::size_t size, std::string* failure) {
  if (!UsablePath(linkOrPath) || (size > 0 && data == nullptr)) return Fail(failure, g_strerror(EINVAL));
  if (linkOrPath.back() == '/') return Fail(failure, g_strerror(EISDIR));
  const std::string path = FollowLinks(linkOrPath);
  if (path.empty()) return FailWithErrno(failure);
  if (!MayReplace(path, failure)) return false;
  const std::string folder = FolderOf(path);
  std::string temporary = PathInFolder(folder, ".partial-XXXXXX");
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return FailWithErrno(failure);
  if (!FillTemporary(fd, path, data, size, failure)) {
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    FailWithErrno(failure);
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
  const bool written = WriteAll(fd, static_cast<const std::uint8_t*>(data), size, nullptr);
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool CreateFolderWithParents(const std::string& path, std::string* failure) {
  if (!UsablePath(path)) return Fail(failure, g_strerror(ENOENT));
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return FailWithErrno(failure);
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) || Fail(failure, g_strerror(ENOTDIR));
}

}  // namespace platform
