#include "platform/linux/xdg_user_folders.h"

#include <glib.h>

namespace platform {
namespace {

std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

std::string SpecialFolder(GUserDirectory which) {
  const char* folder = g_get_user_special_dir(which);
  return folder ? WithoutTrailingSeparators(folder) : std::string();
}

}  // namespace

std::string XdgUserFolders::LocalAppData() const {
  // Read on every call, not through GLib's cache, so a changed environment
  // counts; the XDG rules ignore a relative path.
  const char* fromEnvironment = g_getenv("XDG_DATA_HOME");
  if (fromEnvironment && g_path_is_absolute(fromEnvironment)) {
    return WithoutTrailingSeparators(fromEnvironment);
  }
  return WithoutTrailingSeparators(std::string(g_get_home_dir()) + "/.local/share");
}

std::string XdgUserFolders::Music() const { return SpecialFolder(G_USER_DIRECTORY_MUSIC); }

std::string XdgUserFolders::Documents() const { return SpecialFolder(G_USER_DIRECTORY_DOCUMENTS); }

std::string XdgUserFolders::Desktop() const {
  // xdg-user-dirs exports the folder under this name; GLib reads only its
  // file. GLib itself falls back to ~/Desktop.
  const char* fromEnvironment = g_getenv("XDG_DESKTOP_DIR");
  if (fromEnvironment && g_path_is_absolute(fromEnvironment)) {
    return WithoutTrailingSeparators(fromEnvironment);
  }
  return SpecialFolder(G_USER_DIRECTORY_DESKTOP);
}

}  // namespace platform
