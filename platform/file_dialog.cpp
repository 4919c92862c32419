/*
 * Judges by the last path component alone whether a name still needs its default extension.
 */
#include "platform/file_dialog.h"

namespace platform {

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  const std::size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  // Dots in folders and a leading dot do not count: "/a.b/.take" with "wav" becomes
  // "/a.b/.take.wav".
  const bool hasExtension = nameStart + 1 < path.size() && path.find('.', nameStart + 1) != std::string::npos;
  // A path ending in a slash has no name to extend.
  if (hasExtension || extension.empty() || nameStart == path.size()) {
    return path;
  }
  return path + "." + extension;
}

}  // namespace platform
