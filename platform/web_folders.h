#pragma once

#include <string>

namespace platform {

// The per-user places the web view needs. Texts are UTF-8, without a
// trailing separator.
class WebFolders {
 public:
  virtual ~WebFolders() = default;
  // Base folder for a web view's data and caches.
  virtual std::string WebDataBase() const = 0;
  // Where downloads from the page go: the user's Desktop folder.
  virtual std::string Desktop() const = 0;
  // File name of the running program (not of a plug-in module), without
  // its folder; empty when it cannot be found.
  virtual std::string ProgramFileName() const = 0;
};

}  // namespace platform
