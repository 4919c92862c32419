#pragma once

#include "platform/web_folders.h"

namespace platform {

// The XDG places: web data under $XDG_CACHE_HOME, downloads on the XDG
// desktop folder ($XDG_DESKTOP_DIR, else user-dirs.dirs, else ~/Desktop),
// the program's name from /proc/self/exe.
class XdgWebFolders final : public WebFolders {
 public:
  std::string WebDataBase() const override;
  std::string Desktop() const override;
  std::string ProgramFileName() const override;
};

}  // namespace platform
