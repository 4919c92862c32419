#include "platform/path_in_folder.h"

#include <filesystem>

namespace platform {

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return std::string();
  // A folder given as "/run/user/1000/t/" or "t//" has an empty last
  // element, which the join would keep as a doubled separator.
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return (std::filesystem::path(trimmed) / name).string();
}

}  // namespace platform
