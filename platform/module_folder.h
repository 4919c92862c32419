#pragma once

#include <string>

namespace platform {

// Full path of the shared object or executable that holds this code (the
// plug-in module, not its host program), UTF-8; false when it cannot be
// found.
bool OwnModuleFileName(std::string& out);

}  // namespace platform
