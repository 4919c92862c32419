#pragma once

#include "platform/user_folders.h"

namespace platform {

// The XDG places: application data in $XDG_DATA_HOME (an absolute path),
// else ~/.local/share; web data under $XDG_CACHE_HOME; music, documents and
// desktop from the user's XDG user directories ($XDG_DESKTOP_DIR first for
// the desktop), empty when those name none, except the desktop, which is
// ~/Desktop then; the program's name from /proc/self/exe.
class XdgUserFolders final : public UserFolders {
 public:
  std::string LocalAppData() const override;
  std::string Music() const override;
  std::string Documents() const override;
  std::string Desktop() const override;
  std::string WebDataBase() const override;
  std::string ProgramFileName() const override;
};

}  // namespace platform
