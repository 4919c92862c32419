/*
 * Turns a percent-encoded path into an open descriptor: the decoded text is checked for dot
 * segments, then realpath resolves the links in folder and file and the two results are compared
 * as strings. The file type is read from the open descriptor, so it describes the very file that
 * is returned.
 */
#include "platform/linux/webkit_page_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

namespace platform {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool HasDotSegment(std::string_view path) {
  std::size_t start = 0;
  // With "/a" the segments are "" and "a"; start then becomes 3, past the size of 2, and the loop
  // ends.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

int OpenFileBelowFolder(const std::string& folder, const std::string& encodedPath) {
  if (folder.empty() || encodedPath.empty() || encodedPath[0] != '/') {
    return -1;
  }
  // Refuses an encoded "/" and an encoded NUL.
  const std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(encodedPath.c_str(), "/"), g_free);
  if (!decoded || HasDotSegment(decoded.get())) {
    return -1;
  }
  const std::string root = RealPath(folder);
  if (root.empty()) {
    return -1;
  }
  const std::string resolved = RealPath(root + decoded.get());
  // The closing slash keeps siblings out: "/srv/app/" does not match "/srv/app2/x". A path that
  // failed to resolve is empty and fails the size test.
  const std::string prefix = root == "/" ? root : root + "/";
  if (resolved.size() <= prefix.size() || resolved.compare(0, prefix.size(), prefix) != 0) {
    return -1;
  }
  // Non-blocking, so a FIFO put in the folder cannot stall the UI thread.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
