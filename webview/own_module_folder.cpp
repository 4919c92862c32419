#include "webview/own_module_folder.h"

#include "platform/module_folder.h"

namespace plugkit {

bool GetOwnModuleFolder(std::string& out) {
  std::string fileName;
  if (!platform::OwnModuleFileName(fileName)) {
    return false;
  }
  const std::size_t separator = fileName.find_last_of("/\\");
  // A separator in the first position does not count.
  out = (separator == std::string::npos || separator == 0) ? fileName : fileName.substr(0, separator);
  return true;
}

}  // namespace plugkit
