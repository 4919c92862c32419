#pragma once

#include <string>

namespace platform {

// Opens, read-only, the regular file that the percent-encoded path of a
// page address names strictly below folder, and returns its descriptor; -1
// when refused: an empty or missing folder, "." or ".." segments (also
// percent-encoded), an encoded "/" or NUL, anything but a regular file, and
// a file whose real location (after symbolic links) is not below the
// folder's.
int OpenFileBelowFolder(const std::string& folder, const std::string& encodedPath);

}  // namespace platform
