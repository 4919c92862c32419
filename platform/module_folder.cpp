#include "platform/module_folder.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

// An address inside this module. Internal linkage keeps another module's
// copy of this code (two plug-ins in one host) from standing in for it.
void CodeOfThisModule() {}

std::string Canonical(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? std::string(resolved) : std::string();
}

}  // namespace

bool OwnModuleFileName(std::string& out) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&CodeOfThisModule), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return false;
  }
  // The executable's own entry has an empty name; dladdr would give argv[0],
  // which may be relative to a folder the program has left.
  std::string path = (map->l_name && map->l_name[0] != '\0') ? Canonical(map->l_name) : Canonical("/proc/self/exe");
  if (path.empty()) {
    return false;
  }
  out = std::move(path);
  return true;
}

}  // namespace platform
