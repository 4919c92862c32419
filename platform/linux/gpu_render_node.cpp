/*
 * Reads the folder entry by entry until a name starts with renderD, so renderD128 counts and card0
 * does not; an unopenable folder gives false.
 */
#include "platform/linux/gpu_render_node.h"

#include <dirent.h>

#include <cstring>

namespace platform {

bool HasGpuRenderNode(const std::string& driFolder) {
  DIR* folder = opendir(driFolder.c_str());
  if (!folder) {
    return false;
  }
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace platform
