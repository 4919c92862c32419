#pragma once

#include <string>

namespace platform {

// `name` inside `folder`, with one separator between them however many the
// folder's text ends with ("/tmp/" and "/tmp" both give "/tmp/name"; "/"
// gives "/name"). Empty when folder is empty: a missing folder never turns
// into a path relative to wherever the program runs.
std::string PathInFolder(const std::string& folder, const std::string& name);

}  // namespace platform
