#pragma once

#include <string>

namespace plugkit {

// The folder of the module (plug-in shared object or program) that holds
// this code, UTF-8, without a trailing separator; false when the module or
// its file name cannot be found.
bool GetOwnModuleFolder(std::string& out);

}  // namespace plugkit
