#pragma once

#include "platform/user_folders.h"

namespace platform {

// The XDG places: application data in $XDG_DATA_HOME (an absolute path),
// else ~/.local/share; music, documents and desktop from the user's XDG
// user directories ($XDG_DESKTOP_DIR first for the desktop), empty when
// those name none, except the desktop, which is ~/Desktop then.
class XdgUserFolders final : public UserFolders {
 public:
  std::string LocalAppData() const override;
  std::string Music() const override;
  std::string Documents() const override;
  std::string Desktop() const override;
};

}  // namespace platform
