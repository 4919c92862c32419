#pragma once

#include <string>

namespace plugkit {

// The file name a download proposed by the page may be saved under: the
// text after its last "/" or "\", without control characters, invalid
// UTF-8 or leading dots and blanks, at most 255 bytes (the extension kept
// where it fits); "download" when nothing is left.
std::string SafeDownloadFileName(const std::string& proposedPath);

// path itself when nothing exists there; otherwise the first free
// "name (n).ext" beside it, its name kept within 255 bytes. Empty when no
// free name is found.
std::string UnusedDownloadPath(const std::string& path);

}  // namespace plugkit
