// A shared object that reports the folder GetOwnModuleFolder finds for it.
#include <cstring>
#include <string>

#include "webview/own_module_folder.h"

extern "C" __attribute__((visibility("default"))) bool ProbeOwnModuleFolder(char* out, std::size_t size) {
  std::string folder;
  if (!plugkit::GetOwnModuleFolder(folder) || folder.size() >= size) {
    return false;
  }
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return true;
}
